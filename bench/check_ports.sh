#!/usr/bin/env bash
# CPU use of kelvora-check reading many simulated receivers at once, and whether it counts
# every unit they send:
#   bench/check_ports.sh BUILD_DIR [PORTS=16] [RUNS=5] [SECONDS=20] [MODE=flood|normal] [OPTION]
# OPTION is one more option for the check, such as --json-lines (its output is not read then).
# Each run starts PORTS simulators on pseudo-terminals and one kelvora-check over all of them.
# flood: each simulator sends units back to back, paced at 38400 baud (the line's full rate,
#   about four times what the receiver sends), beginning when the check's start command
#   arrives, and never drops one; its "FLOOD_DONE lines= frames=" is compared with the
#   check's counts port by port.
# normal: the simulators send as a receiver does (NMEA once a second, RDS 11.4 groups a
#   second); only the CPU use is measured.
# CPU use is utime+stime from /proc/<pid>/stat between 2 s after the start and 1 s before the
# end, over the wall time between the two readings, in percent of one core. Prints each run
# and the median, minimum and maximum.
set -euo pipefail
build=$1 ports=${2:-16} runs=${3:-5} seconds=${4:-20} mode=${5:-flood} option=${6:-}
sim=$build/tools/receiver-sim/kelvora-receiver-sim
check=$build/tools/kelvora-check/kelvora-check
tick=$(getconf CLK_TCK)
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# Units sent at 38400 baud in the run, about 95 a second; the flood ends before the check does.
units=$(((seconds - 2) * 90))
results=()
for run in $(seq "$runs"); do
    pids=()
    args=()
    mapping=()
    for i in $(seq "$ports"); do
        if [ "$mode" = flood ]; then
            "$sim" --flood "$units" --baud 38400 --wait-for-command --seed "$i" \
                >"$work/sim$i.out" 2>"$work/sim$i.err" </dev/null &
        else
            "$sim" --start-rds --seed "$i" >"$work/sim$i.out" 2>"$work/sim$i.err" </dev/null &
        fi
        pids+=($!)
        until grep -q '^KELVORA_PORTS=' "$work/sim$i.out" 2>/dev/null; do sleep 0.05; done
        mapping+=("COM$i=$(sed -n 's/^KELVORA_PORTS=COM1=//p' "$work/sim$i.out")")
        args+=(--port "COM$i")
    done
    KELVORA_PORTS=$(IFS=,; echo "${mapping[*]}") "$check" "${args[@]}" --for "${seconds}s" \
        --send-hex FF56787856 --json ${option:+"$option"} >"$work/check.json" &
    checkpid=$!
    sleep 2
    t0=$(date +%s.%N) c0=$(cpu_ticks $checkpid)
    sleep $((seconds - 3))
    t1=$(date +%s.%N) c1=$(cpu_ticks $checkpid)
    wait $checkpid || true
    percent=$(echo "($c1 - $c0) / $tick / ($t1 - $t0) * 100" | bc -l)
    counted=ok
    if [ "$mode" = flood ]; then
        for i in $(seq "$ports"); do
            sent=$(sed -n 's/^FLOOD_DONE lines=\([0-9]*\) frames=\([0-9]*\).*/\1 \2/p' "$work/sim$i.out")
            got=$(python3 -c "import json,sys; p=json.load(open(sys.argv[1]))['ports'][$i-1]; print(p['lines'], p['frames'])" "$work/check.json")
            [ "$sent" = "$got" ] || counted="MISSED on COM$i (sent $sent, counted $got)"
        done
    fi
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    printf 'run %d: %.2f %% of one core, units: %s\n' "$run" "$percent" "$counted"
    results+=("$percent")
done
printf '%s\n' "${results[@]}" | sort -g | awk '{v[NR]=$1} END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "median %.2f %%, min %.2f %%, max %.2f %% of one core over %d runs\n", m, v[1], v[NR], NR }'
