# Sourced by the scripts that need a real X server. Starts Xvfb on a display
# number it picks itself, so runs side by side never race for one; sets
# DISPLAY for xcb and leaves the server's pid in $xvfb.
start_xvfb() {
    local fifo display
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    xvfb=$!
    read -r display <"$fifo"
    rm -f "$fifo"
    export DISPLAY=":$display"
    export QT_QPA_PLATFORM=xcb
}
