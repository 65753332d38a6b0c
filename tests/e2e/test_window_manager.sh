# Under a real window manager (openbox, started by tests/xrun.sh on a 1920 x 1080 screen):
# full screen asks it for full-screen state, and it shows the game without decorations,
# covering the monitor; the same window manager's close (the title bar's button, as
# wmctrl asks for it) ends the game as Exit does. A windowed game, for contrast, gets its
# frame.
source "$SOURCE_DIR/tests/e2e/match_lib.sh"

read -r SCREEN_W SCREEN_H <<<"$(xdotool getdisplaygeometry)"
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || fail "no window manager runs"

# The frame the window manager put around the game: left, right, top, bottom.
frame_extents() { xprop -id "$GAME_WINDOW" _NET_FRAME_EXTENTS | sed -n 's/.* = //p'; }
managed() { [ -n "$(frame_extents)" ]; }

start_windowed_or_full() {  # FULLSCREEEN value
    e2e_scratch
    CONFIG=$'[FULLSCREEEN] '"$1"$'\n[SCREENWIDTH] 800\n[SCREENHEIGHT] 600\n[SOUND_ON] 0\n[USE_TEXTURING] 1\n[USE_MIPMAPPED_TEXTURES] 0\n[PLAYER2_COMPUTER] 0\n'
    printf '%s' "$CONFIG" >"$SCRATCH/config.txt"
    start_game PATH="$NO_XMESSAGE"
    wait_for_game_window
    wait_until "the window manager to take the window" managed
}

start_windowed_or_full 0
wait_until "the window manager's frame" eval '[ "$(frame_extents)" != "0, 0, 0, 0" ]'
note "a windowed game is framed: $(frame_extents)"
e2e_cleanup

start_windowed_or_full 1
covers_monitor() {
    [ "$(window_geometry "$GAME_WINDOW")" = "0 0 $SCREEN_W $SCREEN_H" ] && [ "$(frame_extents)" = "0, 0, 0, 0" ]
}
wait_until "the full-screen window to cover the monitor without a frame" covers_monitor
xprop -id "$GAME_WINDOW" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN ||
    fail "the window manager does not hold the window full screen: $(xprop -id "$GAME_WINDOW" _NET_WM_STATE)"
screenshot window_manager_full_screen
note "full screen: no decorations, the window covers the $SCREEN_W x $SCREEN_H monitor"

wmctrl -c Rovodoruvo || fail "wmctrl could not ask the window manager to close the game"
wait_for_exit
[ "$GAME_RC" = 0 ] || fail "exit code $GAME_RC"
stdout_is "$GOODBYE" || fail "no goodbye text: $(cat "$SCRATCH/stdout")"
config_is "$CONFIG" || fail "config.txt changed: $(cat "$SCRATCH/config.txt")"
note "closed through the window manager: goodbye, exit code 0, config.txt written"
