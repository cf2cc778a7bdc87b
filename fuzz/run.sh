#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan + UBSan) and runs each for SECONDS seconds on
# a scratch copy of its seed corpus: fuzz/run.sh [SECONDS]   (default 60)
# Prints executions and final coverage per target; exits non-zero if a target fails. Inputs
# that crash are kept in build-fuzz/crashes/.
set -euo pipefail

seconds=${1:-60}
if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: $0 [SECONDS]" >&2
    exit 2
fi

fuzz_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$fuzz_dir")
build=$root/build-fuzz
targets=(fuzz_receive_stream fuzz_commands fuzz_frequency fuzz_tmc_wording fuzz_alert_c fuzz_status fuzz_profile fuzz_session_reader)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kelvora-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

compiler=${KELVORA_FUZZ_CXX:-clang++-14}
build_log=$scratch/build.log
generator=()
if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null; then
    generator=(-G Ninja)
fi
if ! cmake -S "$fuzz_dir" -B "$build" "${generator[@]}" -DCMAKE_CXX_COMPILER="$compiler" \
    >"$build_log" 2>&1; then
    cat "$build_log" >&2
    exit 1
fi
if ! cmake --build "$build" -j 2 >"$build_log" 2>&1; then
    cat "$build_log" >&2
    exit 1
fi

crashes=$build/crashes
mkdir -p "$crashes"

# Streams need room for a line or frame that fills its 4095-byte buffer, and more.
declare -A max_len=([fuzz_receive_stream]=12000 [fuzz_commands]=600 [fuzz_frequency]=64
    [fuzz_tmc_wording]=8000 [fuzz_alert_c]=4000 [fuzz_status]=4000 [fuzz_profile]=4000
    [fuzz_session_reader]=4000)

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

failed=()
for target in "${targets[@]}"; do
    corpus=$scratch/$target
    mkdir -p "$corpus"
    cp "$fuzz_dir/corpus/$target/"* "$corpus/"
    dict=()
    if [ -f "$fuzz_dir/$target.dict" ]; then
        dict=(-dict="$fuzz_dir/$target.dict")
    fi
    log=$scratch/$target.log
    status=0
    (cd "$scratch" && "$build/$target" "$corpus" \
        -max_total_time="$seconds" -max_len="${max_len[$target]}" -timeout=20 \
        "${dict[@]}" -print_final_stats=1 -artifact_prefix="$crashes/$target-") >"$log" 2>&1 || status=$?

    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    final=$(grep -E '^#[0-9]+[[:space:]].*cov: [0-9]+ ft: [0-9]+' "$log" | tail -n 1 || true)
    cov=$(sed -n 's/.* cov: \([0-9]*\) .*/\1/p' <<<"$final")
    ft=$(sed -n 's/.* ft: \([0-9]*\) .*/\1/p' <<<"$final")
    printf '%-20s executions %-10s cov %-6s ft %-6s' "$target" "${execs:-?}" "${cov:-?}" "${ft:-?}"
    if [ "$status" -eq 0 ]; then
        echo " ok"
    else
        echo " FAILED (exit $status)"
        failed+=("$target")
        # The report: the failed check or sanitizer message and where the input was saved.
        pattern='check failed|ERROR: |runtime error|SUMMARY|Test unit written'
        if grep -qE "$pattern" "$log"; then
            grep -E "$pattern" "$log" | head -n 20 >&2 || true
        else
            tail -n 40 "$log" >&2
        fi
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz: failed: ${failed[*]} (inputs in $crashes)" >&2
    exit 1
fi
