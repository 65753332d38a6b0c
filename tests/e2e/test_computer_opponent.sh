# Player 2 played by the computer, hard, with real X input for player 1 only: player 1
# fires and misses, player 2's panel comes up and its numbers move with nobody at the
# mouse, the computer fires, and within a few turns a game ends on the result screen.
# The choice stays in config.txt.
source "$SOURCE_DIR/tests/e2e/match_lib.sh"

# The cannons at (-17, 7) and (17, 15) and a wall 3.5 high: both starting shots fly
# straight along the field and pass 8 units beside the other cannon.
# The computer's turn lasts a few seconds; the game runs behind the test's screen grabs,
# so that a loaded machine cannot starve them through the whole of it.
GAME_NICE=10 MATCH_PLAYER2_COMPUTER=2 start_match_game 0,0,0,0,32767,0
[ "$(shot_outcome -17 7 17 15 50 30 0 3.5)" != hit ] || fail "player 1's starting shot should miss"
[ "$(shot_outcome 17 15 -17 7 50 30 180 3.5)" != hit ] || fail "player 2's starting shot should miss"

# The insides of the panel's three number fields in the last grab, as a checksum. Every
# game starts both cannons at power 50.0, elevation 30.0 and turn 0.0, so player 1's
# untouched fields show what player 2's start with.
number_fields() {
    local row
    for row in 38 73 108; do
        convert "$FRAME" -crop 50x28+78+$((PANEL_TOP + row)) +repage rgb:-
    done | md5sum
}
# Watches player 2's panel until the computer fires, grab after grab. The computer must
# turn some 13 degrees towards player 1 to hit, so its numbers run away from the start; a
# grab that shows them moved, with the panel still up, is kept as a picture.
watch_computer_turn() {
    local end=$((SECONDS + 2 * E2E_TIMEOUT))
    while panel_of 2; do
        if [ "$(number_fields)" != "$turn_at_start" ] && [ "$seen_moving" = 0 ]; then
            seen_moving=$turn
            cp "$FRAME" "$ARTIFACT_DIR/${TEST_NAME}_computer_aiming.png"
        fi
        [ "$SECONDS" -lt "$end" ] || fail "the computer did not fire within $((2 * E2E_TIMEOUT)) s"
    done
}
player1_or_result() { panel_of 1 || result_screen_shown; }
# What follows player 1's shot: player 2's panel, or on a machine too slow to grab it in
# time, already the result screen.
player2_or_result() { panel_of 2 || result_screen_shown; }

remember_menu
choose "$SINGLE_GAME"

computer_turns=0
seen_moving=0
for turn in 1 2 3 4 5 6 7 8; do
    wait_until "player 1's panel or the result screen" player1_or_result
    result_screen_shown && break
    [ "$turn" = 1 ] && turn_at_start=$(number_fields)
    fire_with_space
    note "player 1 fired (turn $turn)"

    park_pointer
    wait_until "player 2's aiming panel" player2_or_result
    result_screen_shown && break
    watch_computer_turn
    computer_turns=$((computer_turns + 1))
    note "the computer aimed with nobody at the mouse, and fired"
done
result_screen_shown || fail "no result screen after eight turns"
[ "$computer_turns" -ge 1 ] || fail "player 2's panel was never seen"
[ "$seen_moving" != 0 ] || fail "player 2's turn was never seen moving while its panel was up"
note "player 2's numbers seen moving with nobody at the mouse in its turn $seen_moving"
save_frame result
expect_winner_line 2
note "the computer won, watched in $computer_turns of its turns"

dismiss_result
wait_until "the menu after the result screen" back_in_menu
exit_from_menu 2
