# The window's close button, clicked as a window manager passes it on (a WM_DELETE_WINDOW
# client message to the game's window): from the main menu, and during player 1's aiming
# turn in a best of three, the game leaves as Exit does: the goodbye text, exit code 0,
# config.txt written back in canonical form.
source "$SOURCE_DIR/tests/e2e/match_lib.sh"

close_game_window() {
    "$CLOSE_WINDOW" "$GAME_WINDOW" || fail "could not send the close message"
    wait_until "the game window to close" window_gone
}

# Cannons at (-17, 7) and (17, 7), a wall 3.5 high (see test_single_game.sh).
start_match_game 0,0,0,0,0,0
remember_menu
close_game_window
expect_left_as_exit
note "closed from the menu"
e2e_cleanup

start_match_game 0,0,0,0,0,0
remember_menu
choose "$BEST_OF_THREE"
wait_until "player 1's aiming panel" panel_of 1
close_game_window
expect_left_as_exit
note "closed during player 1's aiming turn"
