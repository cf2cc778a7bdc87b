#!/usr/bin/env bash
# Builds Kelvora and its benchmarks in Release (build-bench/), runs every measurement
# and prints one table with the goals. The raw key=value results, the simulator traces and
# the log of the run stay in build-bench/bench-out/.
#
#   bench/run.sh                 the full run (about fifteen minutes)
#   BENCH_QUICK=1 bench/run.sh   a short run with smaller floods and fewer samples
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/setup.sh test
build=$root/build-bench
# The source being measured, as it is when the build starts.
tree="$(git --no-optional-locks rev-parse --short HEAD 2>/dev/null || echo unknown)"
changed="$(git --no-optional-locks status --porcelain --untracked-files=no 2>/dev/null |
    awk '{print $2}' | paste -sd, - | sed 's/,/, /g')"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVORA_BENCH=ON >/dev/null
# Two jobs at most: the machine is shared. Build output goes to stderr, the table to stdout.
cmake --build "$build" -j 2 --target kelvora kelvora-receiver-sim kelvora-bench-pure \
    kelvora-bench-window kelvora-bench-table kelvora-bench-location-table kelvora-bench-readloop \
    kelvora-bench-history >&2

out=$build/bench-out
rm -rf "$out"
mkdir -p "$out"
results=$out/results.txt
log=$out/run.log
: >"$results"
: >"$log"

window=$build/bench/kelvora-bench-window
export QT_QPA_PLATFORM=offscreen
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    export XDG_RUNTIME_DIR=$out/runtime
    mkdir -m 700 -p "$XDG_RUNTIME_DIR"
fi
export KELVORA_SIM=$build/tools/receiver-sim/kelvora-receiver-sim

if [ "${BENCH_QUICK:-0}" = 1 ]; then
    nmea_units=3000 frame_units=5000 mix_units=4000 reps=1
    latency_units=60 cpu_seconds=3 close_reps=3 startups=2 pane_lines=200000
    min_time=0.1 peer_rounds=1 peer_quick=1 history_cycles=2000 history_day=7200
else
    nmea_units=30000 frame_units=50000 mix_units=40000 reps=5
    latency_units=300 cpu_seconds=10 close_reps=10 startups=5 pane_lines=1000000
    min_time=0.5 peer_rounds=3 peer_quick= history_cycles=20000 history_day=86400
fi

step() {
    echo "bench: $1" >&2
    shift
    "$@" >>"$results" 2> >(tee -a "$log" >&2)
}

echo "machine.load_before=$(cut -d' ' -f1-3 /proc/loadavg)" >>"$results"
echo "bench: start-up, $startups fresh processes" >&2
for _ in $(seq "$startups"); do
    step "  start-up" "$window" startup --exec-ns "$(date +%s%N)"
done
step "throughput: NMEA only" "$window" throughput --kind nmea --units $nmea_units \
    --reps $reps --seed 101 --work "$out"
step "throughput: frames only" "$window" throughput --kind frames --units $frame_units \
    --reps $reps --seed 201 --work "$out"
step "throughput: mix, also with the status window shown" "$window" throughput --kind mix \
    --units $mix_units --reps $reps --seed 301 --work "$out" --status status
step "pure paths (Google Benchmark)" "$build/bench/kelvora-bench-pure" \
    --stream-trace "$out/window-mix.trace" --benchmark_min_time=$min_time
step "latency at 38400 baud" "$window" latency --trace "$out/window-mix.trace" \
    --units $latency_units --per-second 10 --baud 38400
# Back to back: more units a second than the line carries, so each waits for the paint cadence.
step "latency at 38400 baud, steady stream" "$window" latency --trace "$out/window-mix.trace" \
    --units $((latency_units * 5)) --per-second 200 --baud 38400 --key latency_steady
step "pane append cost" "$window" pane-append --batch 2000 --batches 9
step "pane scroll" "$window" pane-scroll --lines $pane_lines --jumps 200 --length 68
step "pane memory" "$window" pane-memory --lines $pane_lines --length 68
for mode in live idle gone; do
    step "processor time: $mode" "$window" cpu --mode $mode --seconds $cpu_seconds --warmup 2
done
step "processor time: live, status window shown" "$window" cpu --mode live --status status \
    --seconds $cpu_seconds --warmup 2
step "processor time: live, history window shown on its charts" "$window" cpu --mode live \
    --status history --seconds $cpu_seconds --warmup 2
step "history: cost per cycle with every view closed" "$build/bench/kelvora-bench-history" \
    cycle --cycles $history_cycles --rounds $((reps + 2)) --systems three
step "history: $history_day cycles into the history window" "$build/bench/kelvora-bench-history" \
    load --cycles $history_day --reps $((reps + 2)) --systems all
step "close while flooding" "$window" close --reps $close_reps --flood-ms 500
step "location table load" "$build/bench/kelvora-bench-location-table" --locations 60000 \
    --reps 7 --work "$out"
# The peers: CuteCom and gpsd from Debian, beside the program and the two read loops, each a
# process of its own under Xvfb. Skipped with BENCH_PEERS=0.
if [ "${BENCH_PEERS:-1}" = 1 ]; then
    missing=()
    for tool in cutecom gpsd Xvfb xdotool xtrace; do
        command -v "$tool" >/dev/null || missing+=("$tool")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "bench: installing ${missing[*]} for the peer comparison" >&2
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
            cutecom gpsd xvfb xdotool xtrace >&2
    fi
    step "peers (CuteCom, gpsd, read loops)" python3 bench/peers.py --build "$build" \
        --work "$out/peers" --rounds $peer_rounds ${peer_quick:+--quick} --xrequests
fi
echo "machine.load_after=$(cut -d' ' -f1-3 /proc/loadavg)" >>"$results"

value() { sed -n "s/^$1=//p" "$results" | tail -n 1; }
{
    echo "Kelvora benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC')"
    echo
    echo "- Machine: $(nproc) CPUs, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)," \
        "$(uname -sr)"
    echo "- Qt $(value qt.version), $(c++ --version | head -n 1), Release build"
    echo "- Source: commit $tree${changed:+, with uncommitted changes in $changed}"
    echo "- Load average (1, 5, 15 min) before: $(value machine.load_before), after: $(value machine.load_after)"
    echo
    "$build/bench/kelvora-bench-table" "$results"
} | tee "$out/table.md"
