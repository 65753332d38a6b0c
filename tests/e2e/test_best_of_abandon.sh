# A best of three given up with ESC while player 1's first shot is on its way: the
# standings 0 - 0 are shown once, without a winner line, and the menu comes back.
source "$SOURCE_DIR/tests/e2e/match_lib.sh"

# Cannons at (-17, 7) and (17, 7), a wall 3.5 high (see test_single_game.sh).
start_match_game 0,0,0,0,0,0
# Left alone, player 1's shot at the starting aim would destroy player 2's cannon after
# about two and a third seconds of flight and burst, winning the game.

remember_menu
choose "$BEST_OF_THREE"

wait_until "player 1's aiming panel" panel_of 1
# SPACE, then ESC at once, each held long enough for a frame on a loaded machine but not
# long enough to repeat.
press_key space 0.4
press_key Escape 0.4
note "player 1 fired, then ESC"

wait_until "the standings" result_screen_shown
save_frame standings
# The hover sound of the menu, then the firing sound: the shot was on its way.
[ "$(sound_bursts)" -ge 2 ] || fail "no firing sound before the standings: $(sound_played)"
note "sounds so far (bursts, samples): $(sound_played)"
expect_result_scores 0 0
expect_no_winner_line
note "standings: 0 - 0, no winner line"

dismiss_result
wait_until "the menu after the standings" back_in_menu
note "back in the menu after one result screen"
exit_from_menu
