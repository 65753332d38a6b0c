# Without config.txt the game plays full screen: it covers the X server's 1024 x 768
# screen at that resolution, and a normal end writes the default seven-line file, the
# windowed size in it untouched. With sound off the game plays nothing and still ends normally.
source "$SOURCE_DIR/tests/e2e/lib.sh"

e2e_scratch
read_menu_size

play_to_exit() {
    start_game PATH="$NO_XMESSAGE"
    wait_for_game_window
    [ "$GAME_W x $GAME_H" = "$1" ] || fail "window is $GAME_W x $GAME_H, not $1"
    wait_until "the first menu frame" menu_shown
    menu_point $EXIT_ITEM
    click_until "the game window to close" window_gone
    wait_for_exit
    [ "$GAME_RC" = 0 ] || fail "exit code $GAME_RC"
    stdout_is "$GOODBYE" || fail "goodbye text on standard output: $(cat "$SCRATCH/stdout")"
}

play_to_exit "$(xdotool getdisplaygeometry | tr ' ' x | sed 's/x/ x /')"
config_is "$DEFAULT_CONFIG" || fail "config.txt is not the default file: $(cat "$SCRATCH/config.txt")"
note "no config.txt: full screen over the whole screen, the default file written at the end"

write_config "[FULLSCREEEN] 0" "[SCREENWIDTH] 640" "[SCREENHEIGHT] 480" "[SOUND_ON] 0"
rm -f "$SOUND_FILE"
play_to_exit "640 x 480"
[ ! -s "$SOUND_FILE" ] || fail "sound played with [SOUND_ON] 0"
config_is $'[FULLSCREEEN] 0\n[SCREENWIDTH] 640\n[SCREENHEIGHT] 480\n[SOUND_ON] 0\n[USE_TEXTURING] 1\n[USE_MIPMAPPED_TEXTURES] 0\n[PLAYER2_COMPUTER] 0\n' ||
    fail "config.txt: $(cat "$SCRATCH/config.txt")"
note "sound off, 640 x 480: silent, normal end, the short file completed"
