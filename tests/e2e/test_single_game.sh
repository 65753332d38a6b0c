# A single game played with real X input: Single game in the menu, the flight to player
# 1, player 1 lowers the power and misses, player 2 fires and hits, the result screen
# shows 0 - 1 and player 2's win, a key brings the menu back, and Exit ends the game
# with the goodbye text, exit code 0 and config.txt written back.
source "$SOURCE_DIR/tests/e2e/match_lib.sh"

# The game's first random number raises the wall it is built with; the next five place
# the cannons and raise the wall of the first game. All 0: the cannons stand at
# (-17, 7) and (17, 7) and the wall is 3.5 high.
start_match_game 0,0,0,0,0,0
# llvmpipe's rasterizing thread can free a frame's fence while it still signals it, which
# corrupted the heap of a game that waited a minute for a network player: the game keeps
# software rendering on its own thread.
rasterizers=$(grep -l '^llvmpipe' /proc/"$GAME_PID"/task/*/comm 2>/dev/null | wc -l)
[ "$rasterizers" = 0 ] || fail "the game runs $rasterizers llvmpipe rasterizing threads"

# At the starting aim (power 50, elevation 30, straight at the other side) each cannon
# destroys the other. Player 1 holds power minus for about two seconds, some 120 steps
# of 0.1 down to about 38, where every power from 32 to 46 comes down short or on the wall.

remember_menu
save_frame menu
choose "$SINGLE_GAME"

wait_until "player 1's aiming panel" panel_of 1
note "player 1 aims"
power_before=$(power_field)
hold_power_minus 2
[ "$(power_field)" != "$power_before" ] || fail "holding power minus did not change the power field"
save_frame aiming
fire_with_space
note "player 1 fired"

wait_until "player 2's aiming panel" panel_of 2
note "player 2 aims"
# The shot flies for about two thirds of a second, then bursts for one and two thirds.
save_frame_later 0.2 shot_in_flight
save_frame_later 0.8 explosion
fire_with_space
wait "${PICTURES[@]}"

wait_until "the result screen" result_screen_shown
save_frame result
expect_result_scores 0 1
expect_winner_line 2
note "result screen: 0 - 1, PLAYER 2 WINS!"

dismiss_result
wait_until "the menu after the result screen" back_in_menu
note "back in the menu"
exit_from_menu
