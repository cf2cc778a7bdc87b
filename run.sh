#!/usr/bin/env bash
# Sets up and builds what running needs (the program and the simulator), and starts Kelvora.
# By default a simulated receiver is its COM1; `./run.sh --no-simulator` shows the machine's real
# ports only.
set -euo pipefail
cd "$(dirname "$0")"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "run.sh: Kelvora needs a desktop session and none was found (neither DISPLAY nor" \
        "WAYLAND_DISPLAY nor QT_QPA_PLATFORM is set); without one, run xvfb-run ./run.sh." >&2
    exit 1
fi
scripts/setup.sh run
scripts/build.sh --target kelvora --target kelvora-receiver-sim build

# The sample event list and location table word the simulator's TMC messages.
samples=(--event-list data/sample/events.txt --location-table data/sample/locations)

if [ "${1:-}" = "--no-simulator" ]; then
    exec build/ui/kelvora "${samples[@]}"
fi

ready=$(mktemp)
# Six satellite systems, signals on L1 and L5, as a current multi-constellation receiver sends;
# standing still, so that the position wanders around one point, with a building hiding the
# low northern sky and the fix lost for 8 s every 10 minutes, so that the views over time
# show something within minutes.
build/tools/receiver-sim/kelvora-receiver-sim --all-systems --stand-still --shadow 330-30 \
    --outage 600s:8s >"$ready" &
simulator=$!
trap 'kill "$simulator" 2>/dev/null; wait "$simulator" 2>/dev/null; rm -f "$ready"' EXIT
for _ in $(seq 50); do
    grep -q '^KELVORA_PORTS=' "$ready" && break
    sleep 0.1
done
ports=$(sed -n 's/^KELVORA_PORTS=//p' "$ready")
[ -n "$ports" ] || { echo "run.sh: the receiver simulator did not start" >&2; exit 1; }
# The simulator takes COM1, or the first COM name that the user's own list leaves free.
number=1
while printf ',%s' "${KELVORA_PORTS:-}" | tr ',' '\n' |
    grep -qi "^[[:space:]]*COM$number[[:space:]]*="; do
    number=$((number + 1))
done
echo "run.sh: simulated receiver on ${ports#COM1=} as COM$number"
KELVORA_PORTS="COM$number=${ports#COM1=}${KELVORA_PORTS:+,$KELVORA_PORTS}" build/ui/kelvora "${samples[@]}"
