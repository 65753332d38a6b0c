# Aiming from the keyboard over the network, with real X key events on two real games:
# the host's player 1 lowers its power with PAGE DOWN and misses; then the guest's player 2
# aims with UP, A and + on the keypad while the host has its controls card up, and once the
# host hides the card with ESC its panel shows the very numbers the guest's does, read
# back from both panels. That ESC left the match going on both machines; the guest's ESC
# then abandons it on both.
source "$SOURCE_DIR/tests/e2e/net_lib.sh"

# Cannons at (-17, 7) and (17, 7), a wall 3.5 high: at the starting power, elevation and
# turn player 1's shot destroys player 2; a power under 46 brings it short.
start_host_and_guest 0,0,0,0,0,0
side guest
wait_until "the guest's waiting screen" notice_shown
side host
choose "$SINGLE_GAME"
wait_until "player 1's panel on the host" panel_of 1
park_pointer

hold_until Next "PAGE DOWN to bring the host's power under 46" \
    eval 'p=$(panel_number power); [ "$p" != none ] && awk -v p="$p" "BEGIN { exit !(p < 46) }"'
read -r host_power host_elevation host_turn <<<"$(panel_numbers)"
awk -v p="$host_power" 'BEGIN { exit !(p >= 10 && p <= 46) }' || fail "PAGE DOWN left the host's power at $host_power"
[ "$(shot_outcome -17 7 17 7 "$host_power" "$host_elevation" "$host_turn" 3.5)" != hit ] ||
    fail "player 1's aim as its panel shows it, $host_power $host_elevation $host_turn, would end the game; player 2's turn is needed next"
note "the host lowered its power with PAGE DOWN to $host_power"
side guest
wait_until "the guest's panel to show the host's power" eval '[ "$(panel_number power)" = "$host_power" ]'
side host
fire_with_space

side guest
wait_until "player 2's panel on the guest" panel_of 2
side host
wait_until "player 2's panel on the host" panel_of 2
press_key F1
wait_until "the controls card on the host" card_shown
note "the host shows its controls card while the guest aims"

side guest
park_pointer
[ "$(panel_numbers)" = "50.0 30.0 0.0" ] || fail "player 2's panel starts at $(panel_numbers) on the guest"
hold_until_moved Up elevation
hold_until_moved a turn
hold_until_moved KP_Add power
read -r power elevation turn <<<"$(panel_numbers)"
awk -v p="$power" -v e="$elevation" -v t="$turn" 'BEGIN { exit !(p > 50.4 && e > 30.4 && t > 0.4) }' ||
    fail "the guest's keys left its panel at $power $elevation $turn"
save_frame guest_aimed
note "the guest aimed with its keys: power $power, elevation $elevation, turn $turn"

side host
press_key Escape
wait_until "the host's card hidden by ESC" card_hidden
wait_until "the host's panel to show the guest's numbers" eval '[ "$(panel_numbers)" = "$power $elevation $turn" ]'
save_frame host_follows
note "the host's panel shows the guest's numbers: $power $elevation $turn"

# The ESC that hid the host's card abandoned nothing: the guest's turn still takes keys,
# and the host follows.
side guest
hold_until_moved Down elevation
guest_now=$(panel_numbers)
[ "$guest_now" != "$power $elevation $turn" ] || fail "the guest's turn no longer takes keys after the host's ESC"
side host
wait_until "the host's panel to follow the guest again" eval '[ "$(panel_numbers)" = "$guest_now" ]'
note "the match went on after the ESC that hid the host's card: $guest_now on both"

side guest
xdotool keydown Escape
side host
wait_until "the host's menu after the guest abandoned the game" back_in_menu
side guest
xdotool keyup Escape
wait_until "the guest's waiting screen after it abandoned the game" notice_shown
note "the guest's ESC abandoned the game on both"

side host
exit_from_menu
side guest
wait_for_exit
[ "$GAME_RC" = 1 ] || fail "the guest ended with exit code $GAME_RC after the host left"
