# Player 2 played by the computer, hard, with real X input for player 1 only: player 1
# fires and misses, player 2's panel comes up and its numbers move with nobody at the
# mouse, the computer fires, and within a few turns a game ends on the result screen.
# The choice stays in config.txt.
source "$SOURCE_DIR/tests/e2e/match_lib.sh"

# The cannons at (-17, 7) and (17, 15) and a wall 3.5 high: both starting shots fly
# straight along the field and pass 8 units beside the other cannon.
MATCH_PLAYER2_COMPUTER=2 start_match_game 0,0,0,0,32767,0
[ "$(shot_outcome -17 7 17 15 50 30 0 3.5)" != hit ] || fail "player 1's starting shot should miss"
[ "$(shot_outcome 17 15 -17 7 50 30 180 3.5)" != hit ] || fail "player 2's starting shot should miss"

# The turn field of the panel in the last grab, as a checksum. Every game starts both
# cannons at turn 0.0, so player 1's untouched field shows what player 2's starts with.
turn_field() {
    convert "$FRAME" -crop 50x28+78+$((PANEL_TOP + 108)) +repage rgb:- | md5sum
}
# Player 2's panel still up, its turn moved away from 0.0: the computer must turn some 13
# degrees towards player 1 to hit, and a person would see the number run.
turn_moved() {
    panel_of 2 || return 1
    [ "$(turn_field)" != "$turn_at_start" ]
}
panel_gone_from_2() { [ "$(panel_owner)" != 2 ]; }
player1_or_result() { panel_of 1 || result_screen_shown; }

remember_menu
choose "$SINGLE_GAME"

computer_turns=0
for turn in 1 2 3 4 5 6 7 8; do
    wait_until "player 1's panel or the result screen" player1_or_result
    result_screen_shown && break
    [ "$turn" = 1 ] && turn_at_start=$(turn_field)
    fire_with_space
    note "player 1 fired (turn $turn)"

    park_pointer
    wait_until "player 2's aiming panel" panel_of 2
    if [ "$turn" = 1 ]; then
        wait_until "player 2's turn to move with no input" turn_moved
        cp "$FRAME" "$ARTIFACT_DIR/${TEST_NAME}_computer_aiming.png"
    fi
    wait_until "the computer to fire" panel_gone_from_2
    computer_turns=$((computer_turns + 1))
    note "the computer aimed with nobody at the mouse, and fired"
done
result_screen_shown || fail "no result screen after eight turns"
[ "$computer_turns" -ge 1 ] || fail "the computer never aimed"
save_frame result
expect_winner_line 2
note "the computer won after $computer_turns shots"

dismiss_result
wait_until "the menu after the result screen" back_in_menu
exit_from_menu 2
