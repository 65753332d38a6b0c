# A single game over the network between two real games on two X servers: the host
# chooses Single game, its player 1 lowers the power and misses, the guest's player 2
# fires and hits, and both windows show 0 - 1 and "PLAYER 2 WINS!". Each side dismisses
# its own result screen; the host is back at its menu and the guest at its waiting
# screen. Exit on the host ends it normally, and the guest is told that player 1 has left.
source "$SOURCE_DIR/tests/e2e/net_lib.sh"

# The host draws every game's set-up: with its first numbers all 0 the cannons stand at
# (-17, 7) and (17, 7) and the wall is 3.5 high. At the starting aim each cannon
# destroys the other; two seconds of power minus bring player 1's shot short.

start_host_and_guest 0,0,0,0,0,0
side guest
wait_until "the guest's waiting screen" notice_shown
save_frame guest_waiting
cp "$FRAME" "$SCRATCH/waiting_screen.png"

side host
choose "$SINGLE_GAME"
wait_until "player 1's panel on the host" panel_of 1
side guest
wait_until "player 1's panel on the guest" panel_of 1
note "both show player 1 aiming"

side host
power_before=$(power_field)
hold_power_minus 2
host_power=$(power_field)
[ "$host_power" != "$power_before" ] || fail "holding power minus did not change the host's power field"
side guest
wait_until "the guest's panel to show the host's power" eval '[ "$(power_field)" = "$host_power" ]'
save_frame guest_follows
note "the guest's panel follows the host's numbers"

side host
fire_with_space
note "player 1 fired"
wait_until "player 2's panel on the host" panel_of 2
side guest
wait_until "player 2's panel on the guest" panel_of 2
fire_with_space
note "player 2 fired"

for s in guest host; do
    side $s
    wait_until "the result screen on the $s" result_screen_shown
    save_frame "${s}_result"
    expect_result_scores 0 1
    expect_winner_line 2
    note "$s: 0 - 1, PLAYER 2 WINS!"
done

# The guest goes on first, and waits for the host to go on too.
side guest
press_key a
wait_until "the guest to wait for the host after its result" notice_shown
save_frame guest_waits_for_host
side host
dismiss_result
wait_until "the host's menu after the result" back_in_menu
side guest
waiting_again() { grab && same_picture "$FRAME" "$SCRATCH/waiting_screen.png"; }
wait_until "the guest's waiting screen after the result" waiting_again
note "host at its menu, guest at its waiting screen"

side host
exit_from_menu
side guest
wait_for_exit
[ "$GAME_RC" = 1 ] || fail "the guest ended with exit code $GAME_RC after the host left"
stdout_is $'Player 1 has left\n' || fail "the guest said: $(cat "$SCRATCH/stdout")"
note "the guest was told that player 1 has left, exit code 1"
