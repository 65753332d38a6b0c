# What goes wrong in a network game, met by a real host: a guest it cannot be reached by,
# a guest of another version, a message that makes no sense, a second guest, and a guest
# killed in the middle of player 1's aiming turn, whose seat is kept for a minute. The host
# never falls over, shows what happened on its hosting screen or in its menu's status line,
# and keeps its settings.
source "$SOURCE_DIR/tests/e2e/net_lib.sh"

[ -x "${NET_PROBE:-}" ] || fail "NET_PROBE is not set to the probe program"

# The command line: the usage on standard output for --help, on standard error with exit
# code 2 for anything malformed, before any window opens; a host to join that cannot be
# one is said first, in a line of its own.
usage=$("$GAME_BINARY" --help) || fail "--help ended with exit code $?"
grep -q -- "--join ADDRESS\[:PORT\]" <<<"$usage" || fail "--help printed: $usage"
for row in "--hots|" "--host --port 0|" "--host --port 65536|" "--join|" \
           "--join host:port|A port is a number from 1 to 65535" "--join a:1:2|a:1:2 is not an IPv6 address"; do
    malformed=${row%%|*} problem=${row#*|}
    # shellcheck disable=SC2086 # the options are words
    "$GAME_BINARY" $malformed >"$ARTIFACT_DIR/usage.out" 2>"$ARTIFACT_DIR/usage.err"
    rc=$?
    expected=$usage
    [ -z "$problem" ] || expected="rovodoruvo: $problem"$'\n'"$usage"
    [ "$rc" = 2 ] && [ ! -s "$ARTIFACT_DIR/usage.out" ] && cmp -s "$ARTIFACT_DIR/usage.err" <(printf '%s\n' "$expected") ||
        fail "'$malformed' ended with exit code $rc and not the usage alone on standard error, after: ${problem:-nothing}"
done
note "command line: --help on standard output, malformed options exit 2 with the usage on standard error"
start_host 0,0,0,0,0,0

# A host that does not answer: the guest says so within ten seconds and ends with 1.
SILENT_PORT=$(free_udp_port)
GUEST_JOINS=127.0.0.1:$SILENT_PORT start_side guest
wait_for_exit
took=$(seconds_since_start)
[ "$GAME_RC" = 1 ] || fail "a guest of no host ended with exit code $GAME_RC"
stdout_is "Cannot reach the host 127.0.0.1:$SILENT_PORT"$'\n' || fail "the guest said: $(cat "$SCRATCH/stdout")"
awk -v t="$took" 'BEGIN { exit !(t <= 10) }' || fail "the guest took $took s to give up"
note "no host: told within $took s, exit code 1"
side host

# probe [VERSION [PACKET]] : what the host says to a stand-in guest on its own machine,
# which proves no invite code, on one line.
probe() { "$NET_PROBE" "$NET_PORT" "$@" | tr '\n' ' '; }

said=$(probe 99)
[ "$said" = "refused version 4 disconnected 0 " ] || fail "a guest of version 99 was answered: $said"
wait_until "the host's status line to tell of the refusal" status_line_is_not waiting
keep_status_line refused
save_frame refused_version
note "version 99 refused"

# While one guest is in, the next is refused. The first, a stand-in, takes the host from
# its hosting screen to its menu; it stays a while, then leaves.
"$NET_PROBE" "$NET_PORT" >"$SCRATCH/first_probe" &
first_probe=$!
wait_until "the first stand-in guest to be welcomed" grep -q welcome "$SCRATCH/first_probe"
said=$(probe)
[ "$said" = "refused busy disconnected 0 " ] || fail "a second guest was answered: $said"
note "second guest refused"
wait_until "the host's menu once the stand-in has joined" host_menu_shown
status_line joined
remember_menu
wait "$first_probe"
wait_until "the host's status line to say player 2 has left" status_line_is_not joined
keep_status_line left
save_frame player_2_left_by_itself

# A match chosen while nobody is in opens the hosting screen; ESC there is back at the menu.
choose "$SINGLE_GAME"
wait_until "the hosting screen for a match chosen alone" hosting_screen_shown
save_frame waiting_for_player_2
press_key Escape
wait_until "the menu after ESC on the hosting screen" back_in_menu
note "a match chosen alone opens the hosting screen; ESC is back at the menu"

# A move with a byte missing, then a power no panel can reach.
for packet in 06424800000000000000 0642c800004200000043340000; do
    said=$(probe 4 "$packet")
    [ "$said" = "welcome disconnected 1 " ] || fail "packet $packet was answered: $said"
done
game_running || fail "the host ended on a malformed message"
wait_until "the host's status line to tell of the dropped connection" status_line_is_not left
keep_status_line dropped
note "malformed messages: the connection dropped, the host plays on"

# A real guest that leaves with ESC on its waiting screen ends as a player leaving does,
# and the host tells of it just as it did for the stand-in.
join_guest dropped
side guest
wait_until "the guest's waiting screen" notice_shown
press_key Escape
wait_for_exit
[ "$GAME_RC" = 0 ] || fail "the guest left with exit code $GAME_RC"
stdout_is "$GOODBYE" || fail "the guest said: $(cat "$SCRATCH/stdout")"
side host
wait_until "the host to tell that player 2 has left" eval '! status_line_is_not left'
note "the guest left with ESC: goodbye, exit code 0; the host tells of it"

# A real guest killed while player 1 aims: its seat is kept. Within five seconds the host
# shows that player 2's connection was lost, counting down the seconds it waits; ESC ends
# the match and the host is at its menu, its status line still counting down; when the
# minute is up it tells that player 2 has left, as when player 2 left by itself.
join_guest left
choose "$SINGLE_GAME"
wait_until "player 1's panel" panel_of 1
side guest
kill -KILL "$GAME_PID"
killed=$EPOCHREALTIME
GAME_PID=
side host
told=$(wait_until_timed "the host's notice that player 2's connection was lost" "$killed" notice_shown) || exit 1
read -r still took <<<"$told"
save_frame player_2_connection_lost
awk -v t="$still" 'BEGIN { exit !(t <= 5) }' || fail "the host still showed player 1's turn $still s after the kill"
# The notice's two lines: the first names whose connection was lost, the second counts.
notice_lines() {  # name
    grab
    cut_out 0 $((GAME_H / 2 - 40)) "$GAME_W" 38 "$SCRATCH/notice_first_$1.png"
    cut_out 0 $((GAME_H / 2 + 2)) "$GAME_W" 38 "$SCRATCH/notice_second_$1.png"
}
notice_counts_down() {
    notice_lines now
    same_picture "$SCRATCH/notice_first_now.png" "$SCRATCH/notice_first_shown.png" &&
        ! same_picture "$SCRATCH/notice_second_now.png" "$SCRATCH/notice_second_shown.png"
}
notice_lines shown
wait_until "the notice's seconds to count down" notice_counts_down
note "guest killed: the host told that player 2's connection was lost after $still to $took s, counting down"

press_key Escape
wait_until "the host's menu after ESC on the notice" back_in_menu
wait_until "the host's status line to tell that player 2 is waited for" status_line_is_not left
keep_status_line waited_for
wait_until "the status line's seconds to count down" status_line_is_not waited_for
save_frame player_2_waited_for
note "ESC: the host at its menu, its status line counting down"

# The host says on standard error when it gives the seat up, and the kernel stamps the
# moment of that write on the file: a check that waits on it can be late, the stamp cannot.
# The line must be the last thing written, and the file unchanged while it is read, for the
# stamp to be that line's.
GIVEN_UP_LINE="rovodoruvo: Player 2 has left: the seat was given up after "
seat_given_up_at() {
    local stamp
    stamp=$(stat -c %.9Y "$SCRATCH/stderr") &&
        [[ $(tail -n 1 "$SCRATCH/stderr") == "$GIVEN_UP_LINE"*" s away" ]] &&
        [ "$(stat -c %.9Y "$SCRATCH/stderr")" = "$stamp" ] && echo "$stamp"
}
E2E_TIMEOUT=90 wait_until "the host to say on standard error that it gave player 2's seat up" seat_given_up_at >/dev/null
given_up=$(awk -v at="$(seat_given_up_at)" -v killed="$killed" 'BEGIN { printf "%.2f", at - killed }')
# The seat is given up a minute after the connection was found lost, which was after the
# kill and no later than the end of the grab that first showed the notice; the host's
# service of its socket may come a moment after the minute is up.
awk -v t="$given_up" -v took="$took" 'BEGIN { exit !(t >= 60 && t <= took + 63) }' ||
    fail "the host gave player 2's seat up $given_up s after the kill, its notice seen $took s after it"
wait_until "the host to tell that player 2 has left" eval '! status_line_is_not left'
save_frame player_2_left
note "the host gave player 2's seat up $given_up s after the kill, saying that player 2 has left"

exit_from_menu
