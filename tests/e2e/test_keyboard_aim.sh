# Aiming from the keyboard alone, with real X key events: player 1 moves every number of
# the panel with the keys (PAGE UP, PAGE DOWN, + and - on the main row and the keypad, UP,
# DOWN, A and D), each number read back from the panel after each key, and fires; the
# shot ends as those numbers say. F1 shows the controls card over the menu and over
# player 2's turn, the turn goes on behind it, and the ESC that hides it leaves the match
# going; the next ESC abandons it.
source "$SOURCE_DIR/tests/e2e/match_lib.sh"

# Cannons at (-17, 7) and (17, 7), a wall 3.5 high.
start_match_game 0,0,0,0,0,0

remember_menu
grab
cut_out 0 $((GAME_H - 20)) 120 20 "$SCRATCH/corner.png"
[ "$(identify -format %k "$SCRATCH/corner.png")" -gt 1 ] || fail "nothing written in the menu's bottom-left corner"
press_key F1
wait_until "the controls card over the menu" card_shown
save_frame card_over_menu
press_key F1
wait_until "the menu without the card" back_in_menu
note "F1 shows and hides the card over the menu, which says so in its corner"

choose "$SINGLE_GAME"
wait_until "player 1's aiming panel" panel_of 1
# The pointer stays off the panel: only the keys aim.
park_pointer
[ "$(panel_numbers)" = "50.0 30.0 0.0" ] || fail "player 1's panel starts at $(panel_numbers)"

# Holds a key until its field moves, then reads the panel: the field must have moved that
# way, and the other two not at all.
FIELDS=(power elevation turn)
hold_and_read() {  # key field up|down
    local before after i
    read -r -a before <<<"$(panel_numbers)"
    hold_until_moved "$1" "$2"
    read -r -a after <<<"$(panel_numbers)"
    for i in 0 1 2; do
        if [ "${FIELDS[$i]}" != "$2" ]; then
            [ "${after[$i]}" = "${before[$i]}" ] || fail "$1 moved ${FIELDS[$i]} from ${before[$i]} to ${after[$i]}"
            continue
        fi
        [ "${after[$i]}" != none ] || fail "$1: the $2 field shows no number"
        awk -v b="${before[$i]}" -v a="${after[$i]}" -v way="$3" 'BEGIN {
            exit !(way == "up" ? a > b : a < b)
        }' || fail "$1 moved $2 from ${before[$i]} to ${after[$i]}, not $3"
        note "$1: $2 ${before[$i]} -> ${after[$i]}"
    done
}
# Up and down by turns, so that power stays well inside its limits.
hold_and_read Prior power up
hold_and_read minus power down
hold_and_read KP_Add power up
hold_and_read Next power down
hold_and_read plus power up
hold_and_read KP_Subtract power down
hold_and_read Up elevation up
hold_and_read a turn up
hold_and_read d turn down
# Held down to its limit, 15, and on past it, elevation stays at 15.
hold_until Down "elevation to come down to 15.0" eval '[ "$(panel_number elevation)" = 15.0 ]'
press_key Down 1
[ "$(panel_number elevation)" = 15.0 ] || fail "DOWN held on took elevation to $(panel_number elevation)"
note "DOWN held: elevation stops at 15.0"
save_frame aimed_by_keys

read -r power elevation turn <<<"$(panel_numbers)"
outcome=$(shot_outcome -17 7 17 7 "$power" "$elevation" "$turn" 3.5)
note "player 1 fires at power $power, elevation $elevation, turn $turn: $outcome"
[ "$outcome" != hit ] || fail "the keys' aim would end the game; player 2's turn is needed next"
fire_with_space
wait_until "player 2's aiming panel after player 1's $outcome" panel_of 2
[ "$(panel_numbers)" = "50.0 30.0 0.0" ] || fail "player 2's panel starts at $(panel_numbers)"

# The card over the aiming turn, clear of the panel: UP held behind it still raises
# player 2's elevation.
press_key F1
wait_until "the controls card over player 2's turn" card_shown
save_frame card_over_turn
hold_until Up "elevation to rise behind the card" eval '[ "$(panel_number elevation)" != 30.0 ]'
card_shown || fail "the card went while UP was held"
press_key Escape
wait_until "the card hidden by ESC" card_hidden
save_frame card_hidden_by_esc
panel_of 2 || fail "player 2's panel went with the card"
elevation=$(panel_number elevation)
awk -v e="$elevation" 'BEGIN { exit !(e > 30) }' || fail "elevation $elevation: the turn stood still behind the card"
# The ESC that hid the card did not abandon the match: the turn still takes the keys.
hold_and_read Up elevation up
panel_of 2 || fail "the ESC that hid the card left player 2's turn"
note "the turn went on behind the card (elevation $elevation) and the ESC that hid it left the match going"

hold_until Escape "the menu after ESC abandoned the game" back_in_menu
note "the next ESC abandoned the game"
exit_from_menu
