# SIGTERM (a desktop ending its session), SIGINT (Ctrl+C in the terminal) and SIGHUP (the
# terminal closed) each end the game in order, as the close button does: from the menu and
# during an aiming turn, exit code 0 within a second, config.txt written back, and no
# goodbye box that no one is there to dismiss. In a network game the other machine is
# told at once.
source "$SOURCE_DIR/tests/e2e/net_lib.sh"

CANONICAL=$'[FULLSCREEEN] 0\n[SCREENWIDTH] 800\n[SCREENHEIGHT] 600\n[SOUND_ON] 1\n[USE_TEXTURING] 1\n[USE_MIPMAPPED_TEXTURES] 0\n[PLAYER2_COMPUTER] 0\n'

# Waits for the game to end, without polling: on a busy machine a polling loop of its own
# would add to the time measured. A game still there after E2E_TIMEOUT is killed.
wait_for_end() {
    (sleep "$E2E_TIMEOUT" && kill -KILL "$GAME_PID" 2>/dev/null) &
    local watchdog=$!
    wait "$GAME_KEEPER"
    GAME_RC=$?
    ENDED=$EPOCHREALTIME
    GAME_PID=
    GAME_KEEPER=
    kill "$watchdog" 2>/dev/null
}

# Sends the signal and expects the game gone within a second, in order.
expect_ends_in_order_on() {  # signal, where
    local sent took
    sent=$EPOCHREALTIME
    kill -"$1" "$GAME_PID"
    wait_for_end
    took=$(awk -v now="$ENDED" -v then="$sent" 'BEGIN { printf "%.2f", now - then }')
    [ "$GAME_RC" = 0 ] || fail "SIG$1 $2: exit code $GAME_RC"
    awk -v t="$took" 'BEGIN { exit !(t <= 1) }' || fail "SIG$1 $2: the game took $took s to end"
    config_is "$CANONICAL" || fail "SIG$1 $2: config.txt not written back: $(cat "$SCRATCH/config.txt")"
    stdout_is "" || fail "SIG$1 $2: the game said: $(cat "$SCRATCH/stdout")"
    note "SIG$1 $2: exit code 0 after $took s, config.txt written"
}

for signal in TERM INT HUP; do
    start_match_game 0,0,0,0,0,0
    remember_menu
    expect_ends_in_order_on $signal "in the menu"
    e2e_cleanup
done

start_match_game 0,0,0,0,0,0
remember_menu
choose "$BEST_OF_THREE"
wait_until "player 1's aiming panel" panel_of 1
expect_ends_in_order_on TERM "while player 1 aims"
e2e_cleanup

# A guest whose desktop ends while player 1 aims: the host is back at its menu, told
# that player 2 has left. The guest says so as it leaves (1.6 s here until the host's
# screen showed it, grabs included, on a machine at load 10); the bound is the one within
# which a guest killed outright is found lost, since on a loaded machine the screen grabs
# alone take seconds. A guest found lost would leave the host waiting for it, not at its menu.
SCRATCH=
start_host_and_guest 0,0,0,0,0,0
side host
choose "$SINGLE_GAME"
wait_until "player 1's panel" panel_of 1
side guest
wait_until "player 1's panel on the guest" panel_of 1
sent=$EPOCHREALTIME
kill -TERM "$GAME_PID"
wait_for_end
[ "$GAME_RC" = 0 ] || fail "the guest ended with exit code $GAME_RC"
side host
wait_until "the host's status line to say player 2 has left" status_line_is_not joined
wait_until "the host's menu" back_in_menu
took=$(awk -v now="$EPOCHREALTIME" -v then="$sent" 'BEGIN { printf "%.2f", now - then }')
awk -v t="$took" 'BEGIN { exit !(t <= 5) }' || fail "the host took $took s to know player 2 had gone"
note "SIGTERM to the guest while player 1 aims: the host back at its menu after $took s"
exit_from_menu
