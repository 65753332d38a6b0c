# A network game whose line drops, through a relay of the test's own (UDP_RELAY) that cuts
# it, mends it, and moves the guest to a new port as a laptop handed a new address would.
# In a best of three at 1 - 0, while player 1 aims, the line is cut for 8 s: both games
# leave the turn for the waiting notice within 5 s, player 1's moves made in the silence
# reach the guest once the line is back, and both show the panel again within 4 s of the
# mend. While player 2 aims it is cut again and the guest moved to a new port: the host
# takes it back there and the match goes on to the same standings on both, 1 - 1 and
# then 2 - 1. A guest that ends in order (SIGTERM) mid-match has the host back at its
# menu within 1.5 s. A cut of more than 60 s ends both games: the host back at its menu
# telling that player 2 has left, the guest gone with "Lost the connection to player 1"
# and exit code 1. The panels' going and coming are timed by the games' own frames
# (NET_TURN_PROBE), the screens checked by grabs.
source "$SOURCE_DIR/tests/e2e/net_lib.sh"

[ -x "${UDP_RELAY:-}" ] || fail "UDP_RELAY is not set to the relay program"
[ -n "${NET_TURN_PROBE:-}" ] || fail "NET_TURN_PROBE is not set to the probe library"

# The cannons at (-17, 7) and (17, 7) and the wall 3.5 high in every game: each cannon's
# starting aim destroys the other; two seconds of power minus bring player 1's shot short.
export FIXED_RAND_CYCLE=1
read_panel_height
PROBE_DIR=$(mktemp -d)
export NET_TURN_PROBE_FILE=$PROBE_DIR/host
start_host 0,0,0,0,0,0

RELAY_DIR=$(mktemp -d)
mkfifo "$RELAY_DIR/commands"
"$UDP_RELAY" 0 "$NET_PORT" <"$RELAY_DIR/commands" >"$RELAY_DIR/said" 2>"$RELAY_DIR/counts" &
RELAY_PID=$!
exec {RELAY_IN}>"$RELAY_DIR/commands"
# The relay tells what it carried as it ends. The games started after it hold its
# commands' pipe open too, so it is told to end rather than left to see the pipe close.
stop_relay() {
    [ -n "$RELAY_PID" ] || return 0
    exec {RELAY_IN}>&-
    kill -TERM "$RELAY_PID"
    wait "$RELAY_PID"
    RELAY_PID=
}
# Every way the test ends stops the relay too, whoever set the trap last, and keeps the
# games' frame logs with the pictures.
eval "net_cleanup_games() $(declare -f net_cleanup | tail -n +2)"
net_cleanup() {
    stop_relay
    local s
    for s in host guest; do
        [ -f "$PROBE_DIR/$s" ] && cp "$PROBE_DIR/$s" "$ARTIFACT_DIR/${TEST_NAME}_${s}_frames.txt"
    done
    rm -rf "$RELAY_DIR" "$PROBE_DIR"
    net_cleanup_games
}
trap net_cleanup EXIT
wait_until "the relay to listen" grep -q '^ready ' "$RELAY_DIR/said"
RELAY_PORT=$(sed -n 's/^ready //p' "$RELAY_DIR/said")

# relay cut|mend|move : the relay does it; RELAY_AT is when it did (seconds since the epoch).
RELAY_COMMANDS=0
relay() {
    echo "$1" >&"$RELAY_IN"
    RELAY_COMMANDS=$((RELAY_COMMANDS + 1))
    wait_until "the relay to $1" grep -q "^done $RELAY_COMMANDS $1 " "$RELAY_DIR/said"
    RELAY_AT=$(sed -n "s/^done $RELAY_COMMANDS $1 //p" "$RELAY_DIR/said")
}

at_most() {  # seconds, limit
    awk -v t="$1" -v limit="$2" 'BEGIN { exit !(t <= limit) }'
}

# Seconds after SINCE (seconds since the epoch) of the first frame of this side's game
# that showed the panel come (panel) or go (scene); "missing" when none has yet.
frame_after() {  # panel|scene since
    awk -v kind="$1" -v since="$2" '
        $1 == kind && $2 / 1e9 > since { printf "%.2f\n", $2 / 1e9 - since; found = 1; exit }
        END { if (!found) print "missing" }' "$PROBE_DIR/$SIDE"
}

# Whether this side's frames showed its waiting notice from after SINCE (seconds since the
# epoch) without a break until SECONDS after it.
notice_held() {  # since seconds
    awk -v since="$1" -v until="$(awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a + b }')" '
        $1 == "notice" && $3 / 1e9 <= until { state = $2; at = $3 / 1e9 }
        END { exit !(state == 1 && at > since) }' "$FRAME_LOG"
}

both_show_panel() {
    local s
    for s in host guest; do
        side $s
        wait_until "player $1's panel on the $s" panel_of "$1"
    done
}

# The power field once two grabs in a row show the same: the game takes the button's
# release a frame or two after it came. The field is left in SETTLED.
power_settled() {
    local now
    now=$(power_field)
    [ "$now" = "$SETTLED" ] && return 0
    SETTLED=$now
    return 1
}
settled_power() {
    SETTLED=
    wait_until "the $SIDE's power field to settle" power_settled
}

# Both games leave the aiming turn within 5 s of the cut at $1, and wait for the other.
both_wait_since() {
    local s told still took left
    for s in guest host; do
        side $s
        told=$(wait_until_timed "the waiting notice on the $s" "$1" notice_shown) || exit 1
        read -r still took <<<"$told"
        left=$(frame_after scene "$1")
        [ "$left" != missing ] && at_most "$left" 5 && at_most "$still" 5 ||
            fail "the $s played on after the cut: its panel went at $left s, its notice still not shown at $still s"
        note "the $s lost the line: its panel went $left s after the cut, the notice seen by $took s"
    done
}

# Both games show player $1's panel again within 4 s of the mend at $2.
both_play_on_since() {
    local s back
    for s in guest host; do
        side $s
        wait_until "player $1's panel on the $s after the mend" panel_of "$1"
        back=$(frame_after panel "$2")
        [ "$back" != missing ] && at_most "$back" 4 || fail "the $s showed the panel again $back s after the mend"
        note "the $s aims again $back s after the mend"
    done
}


export NET_TURN_PROBE_FILE=$PROBE_DIR/guest
GUEST_JOINS=127.0.0.1:$RELAY_PORT join_guest
side guest
wait_until "the guest's waiting screen" guest_waits_for_a_match

side host
choose "$BEST_OF_THREE"
both_show_panel 1
side host
fire_with_space
both_show_result 1 0 none
dismiss_both
both_show_panel 1

# Cut while player 1 aims. What player 1 does in the first moment of the silence is lost
# on the line; the guest must have it once the line is back.
side host
hold_power_minus 2
settled_power
power=$SETTLED
side guest
wait_until "the guest's panel to follow the host's power" eval '[ "$(power_field)" = "$power" ]'
relay cut
cut_at=$RELAY_AT
# A whole second, well before the host sees the silence: a half second held can fall
# between two frames of a game slowed by a busy machine, and move nothing.
side host
hold_power_minus 1
both_wait_since "$cut_at"
save_frame guest_waits_for_player_1
watch_games_for "$(awk -v at="$cut_at" -v now="$EPOCHREALTIME" 'BEGIN { w = at + 8 - now; print (w > 0 ? w : 0) }')"
relay mend
both_play_on_since 1 "$RELAY_AT"
side host
settled_power
[ "$SETTLED" != "$power" ] || fail "power minus held in the silence did not move the host's power"
power=$SETTLED
side guest
wait_until "the guest's panel to show the power set in the silence" eval '[ "$(power_field)" = "$power" ]'
note "the moves made while the line was cut reached the guest after it"

# Player 1's shot comes down short. Cut while player 2 aims, and the guest moved to a new
# port while the line is down: the host must take it back from there.
side host
fire_with_space
both_show_panel 2
relay cut
both_wait_since "$RELAY_AT"
relay move
read -r old_port new_port <<<"$(sed -n 's/^moved //p' "$RELAY_DIR/said")"
relay mend
both_play_on_since 2 "$RELAY_AT"
grep -q "^host answered $new_port\$" "$RELAY_DIR/said" ||
    fail "the host never answered the guest at its new port $new_port"
note "the guest came back from port $new_port instead of $old_port"
side guest
fire_with_space
both_show_result 1 1 none
dismiss_both
both_show_panel 1
side host
fire_with_space
both_show_result 2 1 1
dismiss_both
side host
wait_until "the host's menu after the match" back_in_menu
side guest
wait_until "the guest's waiting screen after the match" guest_waits_for_a_match

# A guest ended in order while player 1 aims says goodbye: the host is back at its menu
# at once, without waiting for a silence or for a return.
side host
choose "$SINGLE_GAME"
both_show_panel 1
side guest
kill -TERM "$GAME_PID"
sent=$EPOCHREALTIME
side host
told=$(wait_until_timed "the host's menu after the guest's SIGTERM" "$sent" back_in_menu) || exit 1
read -r still took <<<"$told"
left=$(frame_after scene "$sent")
[ "$left" != missing ] && at_most "$left" 1.5 && at_most "$still" 1.5 ||
    fail "the host left player 1's turn $left s after the guest's SIGTERM, and was not at its menu at $still s"
note "guest ended in order: the host left the turn $left s after, at its menu by $took s"
status_line_is_not joined || fail "the host's status line still says player 2 has joined"
keep_status_line left
side guest
wait_for_exit
[ "$GAME_RC" = 0 ] || fail "the guest ended on SIGTERM with exit code $GAME_RC"

# A line cut for good: both wait a minute for the other, then give up.
GUEST_JOINS=127.0.0.1:$RELAY_PORT join_guest left
side host
choose "$SINGLE_GAME"
both_show_panel 1
relay cut
cut_at=$RELAY_AT
both_wait_since "$cut_at"
watch_games_for "$(awk -v at="$cut_at" -v now="$EPOCHREALTIME" 'BEGIN { w = at + 57 - now; print (w > 0 ? w : 0) }')"
# Each game's own frames tell (the turn probe's notice lines): a screen grab on a loaded
# machine can take longer than the 3 s left before the minute is up, and show a later
# moment than the one asked about.
for s in guest host; do
    side $s
    notice_held "$cut_at" 57 ||
        fail "the $s no longer waits 57 s after the cut; its frames: $(grep '^notice' "$FRAME_LOG" | tr '\n' ' ')"
done
note "both still wait 57 s after the cut"
side guest
E2E_TIMEOUT=90 wait_for_exit
gone=$(awk -v now="$EPOCHREALTIME" -v at="$cut_at" 'BEGIN { printf "%.2f", now - at }')
[ "$GAME_RC" = 1 ] || fail "the guest gave up with exit code $GAME_RC"
stdout_is $'Lost the connection to player 1\n' || fail "the guest said: $(cat "$SCRATCH/stdout")"
awk -v t="$gone" 'BEGIN { exit !(t >= 60 && t <= 75) }' || fail "the guest gave up $gone s after the cut"
note "the guest gave up $gone s after the cut: 'Lost the connection to player 1', exit code 1"
side host
told=$(E2E_TIMEOUT=90 wait_until_timed "the host's menu after the long cut" "$cut_at" back_in_menu) || exit 1
read -r still took <<<"$told"
at_most "$took" 75 || fail "the host came back to its menu $took s after the cut"
wait_until "the host's status line to tell that player 2 has left" eval '! status_line_is_not left'
note "the host at its menu $still to $took s after the cut, telling that player 2 has left"

stop_relay
cat "$RELAY_DIR/counts"
exit_from_menu
