# Player 2 played by the computer, hard, with real X input for player 1 only: player 1
# fires and misses, player 2's panel comes up and its numbers move with nobody at the
# mouse (seen in every frame the game shows), the computer fires, and within a few turns
# a game ends on the result screen.
# The choice stays in config.txt.
source "$SOURCE_DIR/tests/e2e/match_lib.sh"

# The cannons at (-17, 7) and (17, 15) and a wall 3.5 high: both starting shots fly
# straight along the field and pass 8 units beside the other cannon.
# Every frame the game shows is watched for its panel's numbers (PANEL_WATCH), so that the
# computer's moves are seen whatever the machine's load does to the test's screen grabs.
[ -n "${PANEL_WATCH:-}" ] || fail "PANEL_WATCH is not set to the panel watch library"
read_panel_height
export PANEL_WATCH_H=$PANEL_H PANEL_WATCH_FILE=$(mktemp)
LD_PRELOAD="$PANEL_WATCH${LD_PRELOAD:+ $LD_PRELOAD}" MATCH_PLAYER2_COMPUTER=2 start_match_game 0,0,0,0,32767,0

# How many different pictures of player 2's number fields its turns showed, and how many
# turns it had: runs of frames with its panel up.
player2_fields_seen() { awk '$1 == 2 { print $2 }' "$PANEL_WATCH_FILE" | sort -u | wc -l; }
player2_turns_seen() { awk '$1 == 2 && last != 2 { n++ } { last = $1 } END { print n + 0 }' "$PANEL_WATCH_FILE"; }
player1_or_result() { panel_of 1 || result_screen_shown; }

remember_menu
choose "$SINGLE_GAME"

for turn in 1 2 3 4 5 6 7 8; do
    # Between player 1's turns the computer has its own, watched frame by frame.
    wait_until "player 1's panel or the result screen" player1_or_result
    result_screen_shown && break
    fire_with_space
    park_pointer
    note "player 1 fired (turn $turn)"
done
result_screen_shown || fail "no result screen after eight turns"
computer_turns=$(player2_turns_seen)
[ "$computer_turns" -ge 1 ] || fail "player 2's panel was never shown"
# The computer turns some 13 degrees towards player 1 to hit: its numbers must have moved.
[ "$(player2_fields_seen)" -ge 10 ] || fail "player 2's numbers moved in fewer than ten steps while its panel was up"
note "player 2's numbers moved with nobody at the mouse: $(player2_fields_seen) pictures of its fields"
save_frame result
expect_winner_line 2
note "the computer won after $computer_turns turns of its own"

dismiss_result
wait_until "the menu after the result screen" back_in_menu
exit_from_menu 2
