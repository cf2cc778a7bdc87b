#!/usr/bin/env bash
# Takes the README's screenshot of a live session: under a virtual display, starts the receiver
# simulator and Kelvora, clicks "Open", "Send NMEA", "Send 01", waits, and saves OUT.png.
# Needs xvfb, xdotool and imagemagick.   demo-screenshot.sh OUT.png [SECONDS]
set -euo pipefail
out=$(realpath -m "${1:?usage: demo-screenshot.sh OUT.png [SECONDS]}")
wait_s=${2:-25}
cd "$(dirname "$0")/.."
xvfb-run -a -s "-screen 0 899x606x24" bash -c '
    ready=$(mktemp)
    build/tools/receiver-sim/kelvora-receiver-sim --seed 7 >"$ready" &
    sim=$!
    sleep 1
    export KELVORA_PORTS=$(sed -n "s/^KELVORA_PORTS=//p" "$ready")
    QT_QPA_PLATFORM=xcb build/ui/kelvora &
    app=$!
    sleep 2
    click() { xdotool mousemove "$1" "$2" click 1; sleep 0.5; }
    click 700 564   # Open
    click 237 564   # Send NMEA
    click 237 412   # Send 01
    sleep '"$wait_s"'
    import -window root "'"$out"'"
    kill $app $sim
' 
echo "$out"
