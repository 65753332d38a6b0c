# What goes wrong in a network game, met by a real host: a guest it cannot be reached by,
# a guest of another version, a message that makes no sense, a second guest, and a guest
# killed in the middle of player 1's aiming turn. The host never falls over, shows what
# happened in its status line, and keeps its settings.
source "$SOURCE_DIR/tests/e2e/net_lib.sh"

[ -x "${NET_PROBE:-}" ] || fail "NET_PROBE is not set to the probe program"
start_host 0,0,0,0,0,0

# A host that does not answer: the guest says so within ten seconds and ends with 1.
GUEST_JOINS=127.0.0.1:$((NET_PORT + 1)) start_side guest
wait_for_exit
took=$(seconds_since_start)
[ "$GAME_RC" = 1 ] || fail "a guest of no host ended with exit code $GAME_RC"
stdout_is "Cannot reach the host 127.0.0.1:$((NET_PORT + 1))"$'\n' || fail "the guest said: $(cat "$SCRATCH/stdout")"
awk -v t="$took" 'BEGIN { exit !(t <= 10) }' || fail "the guest took $took s to give up"
note "no host: told within $took s, exit code 1"
side host

# probe [VERSION [PACKET]] : what the host says to a stand-in guest, on one line.
probe() { "$NET_PROBE" "$NET_PORT" "$@" | tr '\n' ' '; }

said=$(probe 99)
[ "$said" = "refused version 1 disconnected 0 " ] || fail "a guest of version 99 was answered: $said"
wait_until "the host's status line to tell of the refusal" status_line_is_not waiting
save_frame refused_version
note "version 99 refused"

# A move with a byte missing, then a power no panel can reach.
for packet in 06424800000000000000 0642c800004200000043340000; do
    said=$(probe 1 "$packet")
    [ "$said" = "welcome disconnected 1 " ] || fail "packet $packet was answered: $said"
done
game_running || fail "the host ended on a malformed message"
note "malformed messages: the connection dropped, the host plays on"

# While one guest is in, the next is refused. The first stays a while, then leaves.
status_line_is_now dropped
"$NET_PROBE" "$NET_PORT" >"$SCRATCH/first_probe" &
first_probe=$!
wait_until "the first stand-in guest to be welcomed" grep -q welcome "$SCRATCH/first_probe"
said=$(probe)
[ "$said" = "refused busy disconnected 0 " ] || fail "a second guest was answered: $said"
note "second guest refused"
wait_until "the host's status line to say player 2 has joined" status_line_is_not dropped
status_line_is_now joined
wait "$first_probe"
wait_until "the host's status line to say player 2 has left" status_line_is_not joined
status_line_is_now left
save_frame player_2_left_by_itself

# A real guest killed while player 1 aims: the host is back at its menu within five
# seconds, with the same status line as when player 2 left by itself.
join_guest left
choose "$SINGLE_GAME"
wait_until "player 1's panel" panel_of 1
side guest
kill -KILL "$GAME_PID"
killed=$(date +%s.%N)
GAME_PID=
side host
status_line_tells_of_leaving() {
    back_in_menu && ! status_line_is_not left
}
wait_until "the host's menu telling that player 2 has left" status_line_tells_of_leaving
took=$(awk -v now="$(date +%s.%N)" -v then="$killed" 'BEGIN { printf "%.2f", now - then }')
save_frame player_2_left
awk -v t="$took" 'BEGIN { exit !(t <= 5) }' || fail "the host took $took s to tell that player 2 left"
note "guest killed: the host back at its menu with the message after $took s"

exit_from_menu
