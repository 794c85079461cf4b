#!/usr/bin/env bash
# Makes docs/screenshot.png, the README's picture of the window: a Base64
# text pasted into the upper pane, its plain text in the lower one. Runs the
# real window under a virtual X server (no window manager, so the picture is
# the client area).
# usage: scripts/screenshot.sh [path/to/vorlix]   (default build/bin/vorlix)
set -euo pipefail
cd "$(dirname "$0")/.."
app=${1:-build/bin/vorlix}
cli=$(dirname "$app")/vorlix-cli
for tool in Xvfb xdotool xclip import; do
    command -v "$tool" >/dev/null || {
        echo "screenshot: $tool is missing (packages xvfb, xdotool, xclip, imagemagick)" >&2
        exit 1
    }
done
[ -x "$app" ] && [ -x "$cli" ] || { echo "screenshot: build first (./test.sh)" >&2; exit 1; }

source tests/xvfb.sh
start_xvfb

"$app" &
pid=$!
trap 'kill $pid $xvfb 2>/dev/null || true' EXIT
window=""
for _ in $(seq 100); do
    window=$(xdotool search --name '^Vorlix v' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "screenshot: no window" >&2; exit 1; }
sleep 0.5

# Without a window manager the client area sits at 106,133.
xdotool mousemove 300 143 click 1
sleep 0.3
xdotool key --delay 30 Home Down Down Down Down Down Return
sleep 0.3

plain=$'Vorlix converts text exactly, both ways.\r\nCaf\u00e9 cr\u00e8me: 3,50 \u20ac\r\nTABs\tand line breaks stay as they are.\r\n'
# Lines of 64, as mail and PEM files carry it; the decoder skips the breaks.
printf '%s' "$plain" | "$cli" base64 --encode | fold -w 64 | xclip -i -selection clipboard
xdotool mousemove 300 200 click 1
sleep 0.3
xdotool key --delay 30 ctrl+a ctrl+v ctrl+Home
sleep 0.8
# Line breaks and TABs as they are, not as escapes.
xdotool mousemove 512 143 click 1
sleep 0.5
xdotool mousemove 640 430 # out of the way, over no control
sleep 0.3

import -window "$window" docs/screenshot.png
echo "screenshot: docs/screenshot.png"
