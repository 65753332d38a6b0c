# The X server ends under a running game (a desktop session ending, a remote display
# dropping): the game ends within seconds with exit code 1 and Xlib's one line on
# standard error, and leaves config.txt as it was. The game runs on an X server of this
# test's own, which the test then ends.
source "$SOURCE_DIR/tests/e2e/lib.sh"

e2e_scratch
xvfb_dir=$SCRATCH/xvfb
mkdir "$xvfb_dir"
Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp -noreset -r >"$xvfb_dir/display" 2>"$xvfb_dir/log" &
XVFB_PID=$!
wait_until "an X server of our own" test -s "$xvfb_dir/display"
export DISPLAY=":$(head -n1 "$xvfb_dir/display")"
trap 'kill "$XVFB_PID" 2>/dev/null; e2e_cleanup' EXIT

# Loosely written, so that a rewrite would show.
write_config "[FULLSCREEEN]   0 [SCREENWIDTH] 800" "[SCREENHEIGHT] 600 [SOUND_ON] 0" \
    "[USE_TEXTURING] 1 [USE_MIPMAPPED_TEXTURES] 0"
before=$(cat "$SCRATCH/config.txt")
start_game PATH="$NO_XMESSAGE"
wait_for_game_window
wait_until "the first menu frame" menu_shown
note "menu shown on $DISPLAY"

ended=$(date +%s.%N)
kill "$XVFB_PID"
wait "$XVFB_PID"
wait_for_exit
took=$(awk -v now="$(date +%s.%N)" -v then="$ended" 'BEGIN { printf "%.2f", now - then }')
note "the game ended $took s after its X server, exit code $GAME_RC"

[ "$GAME_RC" = 1 ] || fail "exit code $GAME_RC, not 1"
awk -v took="$took" 'BEGIN { exit !(took < 5) }' || fail "the game took $took s to end"
grep -Fxq "X connection to $DISPLAY broken (explicit kill or server shutdown)." "$SCRATCH/stderr" ||
    fail "no word of the broken connection on standard error"
[ "$(wc -l <"$SCRATCH/stderr")" = 1 ] || fail "more than the one line on standard error"
[ "$(cat "$SCRATCH/config.txt")" = "$before" ] || fail "config.txt changed: $(cat "$SCRATCH/config.txt")"
[ ! -e "$SCRATCH/config.txt.tmp" ] || fail "a half-written config.txt.tmp was left"
note "exit code 1, Xlib's line on standard error, config.txt untouched"
