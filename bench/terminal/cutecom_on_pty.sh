#!/bin/sh
# The peer figure for the serial-rate cost: CuteCom (Debian package cutecom, not installed by
# scripts/setup) with one session on the stream's pseudo-terminal, under an X server.
#   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/pty_stream_cost -- bench/terminal/cutecom_on_pty.sh
set -e
home=$STREAM_TMP/cutecom-home
trap 'kill $pid 2>/dev/null' TERM INT EXIT
mkdir -p "$home/.config/CuteCom"
cat > "$home/.config/CuteCom/CuteCom5.conf" <<CONF
[sessions]
1\BaudRate=115200
1\DataBits=8
1\Device=$STREAM_PTY
1\FlowControl=0
1\OpenMode=3
1\Parity=0
1\StopBits=1
1\name=Default
1\showCtrlCharacters=false
1\showTimestamp=false
size=1
CONF
HOME=$home XDG_CONFIG_HOME=$home/.config cutecom >/dev/null 2>&1 &
pid=$!
# CuteCom opens the port only from its Open button. A click at a fixed spot missed it on a
# fresh machine (the window's layout depends on its fonts), so the script focuses CuteCom's
# window and presses the button's own shortcut, Alt+O, until the port is open: a key that comes
# before the window is ready is lost.
for i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15; do
    sleep 1
    if ls -l /proc/$pid/fd 2>/dev/null | grep -q -- "-> $STREAM_PTY\$"; then
        break
    fi
    wid=$(xdotool search --onlyvisible --pid $pid 2>/dev/null | head -n 1)
    if [ -n "$wid" ]; then
        xdotool windowfocus --sync "$wid" 2>/dev/null || true
        xdotool key alt+o || true
    fi
done
wait $pid
