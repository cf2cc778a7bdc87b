#!/usr/bin/env bash
# Walks through a reading session as a person does it, under a virtual display, with the
# receiver simulator sending, and checks what each step left behind:
#   1. Open; the NMEA pane follows the incoming sentences.
#   2. Scroll up with the mouse wheel: the text shown stays put while lines keep arriving.
#   3. Drag across a few lines and press Ctrl+C: the clipboard holds the text selected.
#   4. Context menu "Save As…": the file holds the pane's lines.
#   5. Context menu "Log to File…": every line arriving from then on, with its time stamp.
#   6. Ctrl+End brings the view back to the bottom: the pane follows again.
# Screenshots of every step and the files go to OUTDIR. Further arguments go to the simulator,
# for example --flood 10000000 --baud 921600 to read back while it floods at that rate. Needs the build in build/, xvfb,
# xdotool, xclip and imagemagick.      demo-session.sh OUTDIR [SIMULATOR OPTIONS...]
set -euo pipefail
out=$(realpath -m "${1:?usage: demo-session.sh OUTDIR [SIMULATOR OPTIONS...]}")
shift
sim_options="$*"
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$out"
rm -f "$out"/*.png "$out"/clipboard.txt "$out"/saved.txt "$out"/run.log
export out root sim_options
xvfb-run -a -s "-screen 0 899x606x24" bash -euo pipefail -c '
    ready=$(mktemp)
    "$root"/build/tools/receiver-sim/kelvora-receiver-sim --seed 7 --start-rds $sim_options >"$ready" &
    sim=$!
    trap "kill \$sim 2>/dev/null || true" EXIT
    sleep 1
    export KELVORA_PORTS=$(sed -n "s/^KELVORA_PORTS=//p" "$ready")
    (cd "$out" && QT_QPA_PLATFORM=xcb exec "$root"/build/ui/kelvora) &
    app=$!
    sleep 2
    shot() { import -window root "$out/$1.png"; }
    # The NMEA pane, from the window s layout; its text area leaves out the scroll bars.
    pane_x=744 pane_y=200 text_area=246x318+610+26
    click() { xdotool mousemove "$1" "$2" click "${3:-1}"; sleep 0.5; }
    menu() { click $pane_x $pane_y 3; for ((i = 0; i < $1; ++i)); do xdotool key Down; done
             xdotool key Return; sleep 1; }
    answer_dialog() { xdotool key ctrl+a; xdotool type --delay 10 "$1"; xdotool key Return; sleep 1; }

    click 700 564                      # Open
    sleep 4; shot 1-following
    xdotool mousemove $pane_x $pane_y
    for i in $(seq 5); do xdotool click 4; done
    sleep 0.5; shot 2-scrolled-up
    sleep 3; shot 3-three-seconds-later
    xdotool mousemove 615 100 mousedown 1 mousemove 700 120 mousemove 800 130 mouseup 1
    sleep 0.3; xdotool key ctrl+c; sleep 0.3
    xclip -o -selection clipboard >"$out/clipboard.txt"
    shot 4-selected
    menu 3; answer_dialog "$out/saved.txt"
    menu 4; answer_dialog "$out/run.log"
    sleep 3; shot 5-logging
    # Ctrl+End goes to the last line, which brings the view back to the bottom.
    click $pane_x $pane_y
    xdotool key ctrl+End
    sleep 1; shot 6-at-the-bottom
    sleep 2; shot 7-two-seconds-later
    for shot in 2-scrolled-up 3-three-seconds-later 6-at-the-bottom 7-two-seconds-later; do
        convert "$out/$shot.png" -crop $text_area +repage "$out/$shot-text.png"
    done
    kill $app
    wait $app || true
'

failed=0
check() {
    if eval "$2"; then echo "ok:     $1"; else echo "FAILED: $1"; failed=1; fi
}
all_lines_in() {
    local line
    while IFS= read -r line || [ -n "$line" ]; do grep -qF -- "$line" "$2" || return 1; done <"$1"
}
differing_pixels() {
    compare -metric AE "$out/$1-text.png" "$out/$2-text.png" null: 2>&1 || true
}
check "the text stays put while scrolled up" \
    '[ "$(differing_pixels 2-scrolled-up 3-three-seconds-later)" = 0 ]'
check "the pane follows again at the bottom" \
    '[ "$(differing_pixels 6-at-the-bottom 7-two-seconds-later)" != 0 ]'
check "the clipboard holds the text selected across lines" \
    '[ "$(wc -l <"$out/clipboard.txt")" -ge 2 ] && all_lines_in "$out/clipboard.txt" "$out/saved.txt"'
check "the saved file begins with the help text" \
    'head -1 "$out/saved.txt" | grep -q "^In dieser Textbox"'
check "the saved file holds sentences" 'grep -q "^\$GPGGA," "$out/saved.txt"'
check "every logged line has its time stamp" \
    '[ -s "$out/run.log" ] && ! grep -vqE "^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}Z " "$out/run.log"'
echo "screenshots and files: $out"
exit $failed
