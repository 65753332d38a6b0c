#!/usr/bin/env bash
# Runs a test on an X server of its own (Xvfb picks a free display number itself),
# so tests running side by side never see each other's windows, pointer or keys.
# -noreset: the server would otherwise reset whenever its last client leaves, and a
# game connecting in that moment would find no display. -r: no key auto-repeat, so a
# key held a little long under load never becomes a second press.
# XRUN_SCREEN gives the screen's size and depth (1024x768x24 by default).
set -u
dir=$(mktemp -d)
Xvfb -displayfd 1 -screen 0 "${XRUN_SCREEN:-1024x768x24}" -nolisten tcp -noreset -r >"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
for _ in $(seq 1 200); do
    [ -s "$dir/display" ] && break
    sleep 0.05
done
if [ ! -s "$dir/display" ]; then
    echo "xrun: Xvfb did not start" >&2
    cat "$dir/xvfb.log" >&2
    kill "$xvfb" 2>/dev/null
    exit 1
fi
export DISPLAY=":$(head -n1 "$dir/display")"
# XRUN_WM names a window manager to run on the server, for tests of the game under one;
# the test starts once it has taken the screen. One that has not within a minute (it
# takes well under a second even on a busy machine), or that has ended, fails the run:
# the test would otherwise go on without it and pass for the plain one.
wm=
if [ -n "${XRUN_WM:-}" ]; then
    "$XRUN_WM" >"$dir/wm.log" 2>&1 &
    wm=$!
    wm_end=$((SECONDS + 60))
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
        if ! kill -0 "$wm" 2>/dev/null || [ "$SECONDS" -ge "$wm_end" ]; then
            kill -0 "$wm" 2>/dev/null && why="has not taken the screen within 60 s" || why="ended before it took the screen"
            echo "xrun: the window manager $XRUN_WM $why" >&2
            cat "$dir/wm.log" >&2
            kill "$wm" 2>/dev/null
            wait "$wm" 2>/dev/null
            kill "$xvfb" 2>/dev/null
            wait "$xvfb" 2>/dev/null
            rm -rf "$dir"
            exit 1
        fi
        sleep 0.05
    done
fi
"$@"
rc=$?
[ -n "$wm" ] && kill "$wm" 2>/dev/null
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
rm -rf "$dir"
exit $rc
