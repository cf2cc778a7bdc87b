#!/usr/bin/env bash
# Runs the built tests many times while stress-ng keeps every core busy, so that a test that
# depends on the machine's timing fails here rather than on the next machine:
#   repeat-tests.sh N [ctest arguments...]        e.g. repeat-tests.sh 5 -L 'window|pty'
# Each test runs up to N times and stops at its first failure (ctest --repeat until-fail:N).
# A test that failed then runs N more times on its own, under the same load, to tell how often
# it fails. Uses build/, or the build directory that KELVORA_BUILD_DIR names.
set -euo pipefail
cd "$(dirname "$0")/.."
usage="usage: repeat-tests.sh N [ctest arguments...]"
runs=${1:?$usage}
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "$usage" >&2; exit 2; }
shift
dir=${KELVORA_BUILD_DIR:-build}
if ! command -v stress-ng >/dev/null; then
    echo "repeat-tests: stress-ng is missing; scripts/setup.sh test installs it" >&2
    exit 2
fi
export QT_QPA_PLATFORM=offscreen

stress-ng --cpu "$(nproc)" --quiet &
load=$!
log=$(mktemp)
trap 'kill "$load" 2>/dev/null; wait "$load" 2>/dev/null; rm -f "$log"' EXIT

start=$SECONDS
status=0
ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$(nproc)" \
    --repeat until-fail:"$runs" "$@" | tee "$log" || status=$?

# ctest ends with "The following tests FAILED:" and a line "  12 - name (Failed)" for each.
mapfile -t failed < <(sed -n '/^The following tests FAILED:/,$ s/^[[:space:]]*[0-9]\+ - \([^ ]*\) (.*)$/\1/p' "$log")
for test in "${failed[@]}"; do
    fails=0
    for _ in $(seq "$runs"); do
        ctest --test-dir "$dir" --no-tests=error -R "^${test}\$" >/dev/null 2>&1 || fails=$((fails + 1))
    done
    echo "repeat-tests: $test failed, and then $fails of $runs more runs on its own under load"
done
echo "repeat-tests: up to $runs runs of each test under load took $((SECONDS - start)) s;" \
    "${#failed[@]} test(s) failed"
exit "$status"
