#!/usr/bin/env bash
# Drives the real window under a virtual X server, as a user would: clicks,
# typing, the format list, the direction box, paste, and copy read back
# through the clipboard.
# usage: window_smoke.sh path/to/vorlix
set -euo pipefail

app=$1

# A virtual X server of our own.
source "$(dirname "$0")/xvfb.sh"
start_xvfb

# Whatever Qt says on stderr is a slip the checks below may not see. A
# desktop session has a runtime folder; give the window one.
qt_said=$(mktemp)
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
"$app" 2>"$qt_said" &
pid=$!
trap 'kill $pid $xvfb 2>/dev/null || true; rm -rf "$qt_said" "$XDG_RUNTIME_DIR"' EXIT

for _ in $(seq 100); do
    xdotool search --name '^Vorlix v0\.0\.11' >/dev/null 2>&1 && break
    sleep 0.1
done
xdotool search --name '^Vorlix v0\.0\.11' >/dev/null || { echo "FAIL: no window"; exit 1; }
sleep 0.5

# Without a window manager the client area sits at 106,133.
upper=(300 200)
lower=(300 360)
format_list=(300 143)
direction_box=(112 143)

failures=0
click() { xdotool mousemove "$1" "$2" click 1; sleep 0.3; }
key() { xdotool key --delay 30 "$@"; sleep 0.3; }
type_text() { xdotool type --delay 20 "$1"; sleep 0.4; }

# Copies a pane's whole text and prints it as hex bytes.
pane_bytes() {
    printf '' | xclip -i -selection clipboard >/dev/null 2>&1 # an empty pane copies nothing
    click "$1" "$2"
    key ctrl+a ctrl+c
    xclip -o -selection clipboard | od -An -tx1 | tr -s ' \n' ' ' | sed 's/^ //;s/ $//'
}

expect() {
    local what=$1 got=$2 want=$3
    if [ "$got" = "$want" ]; then
        echo "PASS: $what"
    else
        echo "FAIL: $what: got '$got', want '$want'"
        failures=$((failures + 1))
    fi
}

# The bytes of a printf format, as hex.
hex() { printf "$1" | od -An -tx1 | tr -s ' \n' ' ' | sed 's/^ //;s/ $//'; }

# 1. Typing hex into the upper pane decodes it into the lower one.
click "${upper[@]}"
type_text "48656c6c6f"
expect "typed hex decodes" "$(pane_bytes "${lower[@]}")" "$(hex Hello)"

# Undo takes the typing back as one step; redo brings it again.
click "${upper[@]}"
key ctrl+z
expect "undo" "$(pane_bytes "${upper[@]}")" ""
key ctrl+shift+z
expect "redo" "$(pane_bytes "${upper[@]}")" "$(hex 48656c6c6f)"

# The access key of "clear" empties the input pane only; undo takes it back.
key alt+c
expect "Alt+C clears the input" "$(pane_bytes "${upper[@]}")" ""
expect "the output keeps its text" "$(pane_bytes "${lower[@]}")" "$(hex Hello)"
click "${upper[@]}"
key ctrl+z
expect "undo of clear" "$(pane_bytes "${upper[@]}")" "$(hex 48656c6c6f)"

# 2. The format list, opened with the mouse: "Text Upper Case" is 11 down.
click "${format_list[@]}"
key $(printf 'Down %.0s' $(seq 11)) Return
expect "upper case of the upper pane" "$(pane_bytes "${lower[@]}")" "$(hex 48656C6C6F)"

# 3. Pasting lines: every pasted line break becomes CR LF.
printf 'ab\ncd' | xclip -i -selection clipboard
click "${upper[@]}"
key ctrl+a ctrl+v
expect "pasted lines, CR LF" "$(pane_bytes "${upper[@]}")" "$(hex 'ab\r\ncd')"
expect "converted at once" "$(pane_bytes "${lower[@]}")" "$(hex 'AB\r\nCD')"

# 4. Dragging the selected first line to the end of the second moves it.
click "${upper[@]}"
key ctrl+Home shift+End
xdotool mousemove 118 166 mousedown 1
sleep 0.2
for p in "125 170" "140 180" "500 184"; do
    xdotool mousemove $p
    sleep 0.2
done
xdotool mouseup 1
sleep 0.5
expect "drag within the pane" "$(pane_bytes "${upper[@]}")" "$(hex '\r\ncdab')"
expect "drag converted" "$(pane_bytes "${lower[@]}")" "$(hex '\r\nCDAB')"

# 5. Base64 (5 down from the top), encode direction: type into the lower pane.
click "${format_list[@]}"
key Home $(printf 'Down %.0s' $(seq 5)) Return
click "${direction_box[@]}"
click "${lower[@]}"
key ctrl+a
type_text "Hi"
expect "encode into the upper pane" "$(pane_bytes "${upper[@]}")" "$(hex SGk=)"

# 6. The output pane is read-only: typing there changes nothing.
click "${upper[@]}"
type_text "zz"
expect "read-only output pane" "$(pane_bytes "${upper[@]}")" "$(hex SGk=)"

# 7. Return in an empty pane and on an empty line; Ctrl+Tab types a TAB.
click "${lower[@]}"
key ctrl+a Delete Return Return
type_text "a"
key ctrl+Tab
type_text "b"
expect "Return and Ctrl+Tab" "$(pane_bytes "${lower[@]}")" "$(hex '\r\n\r\na\tb')"

# 8. The read-only upper pane (now "DQoNCmEJYg==") selects with Shift+arrows and
# copies exactly the selected part.
printf '' | xclip -i -selection clipboard >/dev/null 2>&1
click "${upper[@]}"
key ctrl+Home shift+Right shift+Right shift+Right shift+Right ctrl+c
expect "keyboard selection in the read-only pane" \
    "$(xclip -o -selection clipboard | od -An -tx1 | tr -s ' \n' ' ' | sed 's/^ //;s/ $//')" \
    "$(hex DQoN)"

# 9. A 10 MB upper pane under Sort+Unique Lines (8 down from the top, forced
# to decode): 1.2 million short lines, whose sort takes a moment on each key.
# Typed characters are echoed while that runs: the typed line can be selected
# and copied back at once, not after one sort per key.
click "${format_list[@]}"
key Home $(printf 'Down %.0s' $(seq 8)) Return
seq 1 1200000 | sed 's/$/\r/' | xclip -i -selection clipboard
click "${upper[@]}"
key ctrl+a ctrl+v
sleep 3
printf '' | xclip -i -selection clipboard >/dev/null 2>&1
started=$(date +%s%N)
xdotool key ctrl+End Return type --delay 30 "smokesmoke"
xdotool key shift+Home ctrl+c
echoed=""
for _ in $(seq 100); do
    echoed=$(xclip -o -selection clipboard 2>/dev/null || true)
    [ "$echoed" = "smokesmoke" ] && break
    sleep 0.02
done
echo_ms=$((($(date +%s%N) - started) / 1000000))
expect "typing echoed in a 10 MB pane" "$echoed" "smokesmoke"
if [ "$echo_ms" -le 2000 ]; then
    echo "PASS: echoed within $echo_ms ms"
else
    echo "FAIL: ten keys took $echo_ms ms to echo"
    failures=$((failures + 1))
fi
# Once the keys are over, the output is the sort of what the pane holds: the
# typed line after every number. Each key started a sort of 10 MB, which takes
# seconds in a sanitized build: wait for the last one.
want=$(hex 'smokesmoke\r\n')
sorted_tail=""
for _ in $(seq 30); do
    sleep 1
    printf '' | xclip -i -selection clipboard >/dev/null 2>&1
    click "${lower[@]}"
    key ctrl+a ctrl+c
    sorted_tail=$(xclip -o -selection clipboard | tail -c 12 | od -An -tx1 | tr -s ' \n' ' ' |
        sed 's/^ //;s/ $//')
    [ "$sorted_tail" = "$want" ] && break
done
expect "sorted with the typed line last" "$sorted_tail" "$want"

expect "nothing on stderr" "$(cat "$qt_said")" ""

if [ "$failures" -ne 0 ]; then
    import -window root "${TMPDIR:-/tmp}/vorlix-smoke-failure.png" 2>/dev/null || true
    echo "$failures check(s) failed"
    exit 1
fi
echo "window smoke: all checks passed"
