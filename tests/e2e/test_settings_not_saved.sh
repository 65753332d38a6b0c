# Settings that cannot be written at Exit: config.txt's temporary file leads to a full
# disk (/dev/full). The game says so in one line on standard error, naming the file and
# the reason, leaves the old config.txt whole, and still ends with exit code 0.
source "$SOURCE_DIR/tests/e2e/lib.sh"

e2e_scratch
# Loosely written, so that a rewrite would show.
write_config "[FULLSCREEEN]   0 [SCREENWIDTH] 800" "[SCREENHEIGHT] 600 [SOUND_ON] 0" \
    "[USE_TEXTURING] 1 [USE_MIPMAPPED_TEXTURES] 0"
before=$(cat "$SCRATCH/config.txt")
ln -s /dev/full "$SCRATCH/config.txt.tmp"
read_menu_size

start_game PATH="$NO_XMESSAGE"
wait_for_game_window
wait_until "the first menu frame" menu_shown
menu_point $EXIT_ITEM
click_until "the game window to close" window_gone
wait_for_exit

[ "$GAME_RC" = 0 ] || fail "exit code $GAME_RC"
stdout_is "$GOODBYE" || fail "no goodbye text on standard output: $(cat "$SCRATCH/stdout")"
[ "$(cat "$SCRATCH/stderr")" = "rovodoruvo: the settings were not saved: cannot write config.txt: No space left on device" ] ||
    fail "standard error does not give the one line: $(cat "$SCRATCH/stderr")"
[ "$(cat "$SCRATCH/config.txt")" = "$before" ] || fail "config.txt changed: $(cat "$SCRATCH/config.txt")"
note "exit code 0, the reason on standard error, config.txt whole"
