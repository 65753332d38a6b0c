# Two real games over a bad internet link: a relay of the test's own holds every datagram
# 100 ms give or take 30 ms each way, so they overtake each other, and loses 5 % of them.
# A whole best of three, won 2 - 0 by player 1, shows the same score after every game and
# the same winner on both windows, and the guest's panel follows the host's numbers. A
# second match: ESC on the guest in the middle of its second game abandons it on both
# with the same standings. Killing the guest is noticed by the host within 5 s: its status
# line tells that player 2's connection was lost, counting down the wait for it. Prints
# the median time from SPACE to the shot's first frame on the other machine.
source "$SOURCE_DIR/tests/e2e/net_lib.sh"

[ -n "${NET_TURN_PROBE:-}" ] || fail "NET_TURN_PROBE is not set to the probe library"
ONE_WAY_MS=100 JITTER_MS=30 DROP_PERCENT=5

# The cannons at (-17, 7) and (17, 7), the wall 3.5 high, in every game: player 1's
# starting aim destroys player 2; two seconds of power minus bring its shot short.

read_panel_height
host_log=$(mktemp) guest_log=$(mktemp) relay_out=$(mktemp)
export NET_TURN_PROBE_FILE=$host_log
export FIXED_RAND_CYCLE=1   # every game of both matches on the same field
start_host 0,0,0,0,0,0

# The relay on the next port up, for as long as a slow run of this test may last.
RELAY_PORT=$(free_udp_port)
python3 "$SOURCE_DIR/tests/support/udp_relay.py" "$RELAY_PORT" "$NET_PORT" \
    "$ONE_WAY_MS" "$JITTER_MS" "$DROP_PERCENT" 900 "$NET_PORT" >"$relay_out" 2>&1 &
RELAY_PID=$!
stop_relay() { kill "$RELAY_PID" 2>/dev/null; net_cleanup; }
trap stop_relay EXIT
wait_until "the relay to listen" grep -q ready "$relay_out"

export NET_TURN_PROBE_FILE=$guest_log
GUEST_JOINS=127.0.0.1:$RELAY_PORT join_guest
trap stop_relay EXIT
note "the guest joined through a link of $ONE_WAY_MS +- $JITTER_MS ms each way losing $DROP_PERCENT %"

SPACES=()
# Player 1 fires from the host; the time of the SPACE is kept.
host_fires() {
    side host
    local pressed
    pressed=$(fire_timed) || fail "player 1's SPACE was not pressed"
    SPACES+=("$pressed")
}
both_show_panel() {
    local s
    for s in host guest; do
        side $s
        wait_until "player $1's panel on the $s" panel_of "$1"
    done
}

# The first match: two games, each won by player 1's first shot.
side host
choose "$BEST_OF_THREE"
both_show_panel 1
host_fires
both_show_result 1 0 none
dismiss_both
both_show_panel 1
host_fires
both_show_result 2 0 1
dismiss_both
side host
wait_until "the host's menu after the match" back_in_menu
side guest
wait_until "the guest's waiting screen after the match" notice_shown

# The second match: player 1 wins the first game; in the second its shot comes down
# short, and while player 2 aims its player presses ESC.
side host
choose "$BEST_OF_THREE"
both_show_panel 1
host_fires
both_show_result 1 0 none
dismiss_both
both_show_panel 1
side host
hold_power_minus 2
power=$(power_field)
side guest
wait_until "the guest's panel to follow the host's numbers" eval '[ "$(power_field)" = "$power" ]'
note "the watching guest's panel follows the host's numbers"
host_fires
both_show_panel 2
side guest
press_key Escape
both_show_result 1 0 none
note "ESC on the guest in the second game abandoned the match on both"
dismiss_both
side host
wait_until "the host's menu after the abandoned match" back_in_menu
side guest
wait_until "the guest's waiting screen after the abandoned match" notice_shown

# The guest killed: the host tells of it within five seconds, on this link too, and its
# status line counts down the seconds it waits for player 2.
side host
status_line_is_now before_kill
side guest
kill -KILL "$GAME_PID"
killed=$EPOCHREALTIME
GAME_PID=
side host
told=$(wait_until_timed "the host's status line to tell that player 2's connection was lost" "$killed" \
    status_line_is_not before_kill) || exit 1
read -r still took <<<"$told"
awk -v t="$still" 'BEGIN { exit !(t <= 5) }' || fail "the host still showed player 2 $still s after the kill"
keep_status_line lost
wait_until "the host's status line to count down" status_line_is_not lost
save_frame player_2_connection_lost
note "guest killed: the host told of it after $still to $took s, counting down"

delays=$(for pressed in "${SPACES[@]}"; do space_to_shot_us "$pressed" "$guest_log"; done)
! grep -q missing <<<"$delays" || fail "a shot never showed on the guest"
median_us=$(median <<<"$delays")
# How long the watching game's frames took as each shot appeared: the target is the
# one-way delay plus two of them.
frame_us=$(for pressed in "${SPACES[@]}"; do
    awk -v t="$pressed" '$1 == "scene" && $2 > t { print $6; exit }' "$guest_log"
done | median)
echo "SPACE-to-shot on the other machine over the lossy link (us): $(echo $delays)"
echo "median SPACE-to-shot on the other machine: $median_us us over ${#SPACES[@]} shots"
echo "its frames then took $frame_us us (median): the one-way delay plus two of them is" \
    "$((ONE_WAY_MS * 1000 + 2 * frame_us)) us; plus two frames at 60 Hz, $((ONE_WAY_MS * 1000 + 33333)) us"
kill "$RELAY_PID" 2>/dev/null
wait "$RELAY_PID" 2>/dev/null
cat "$relay_out"
exit_from_menu
rm -f "$host_log" "$guest_log" "$relay_out"
