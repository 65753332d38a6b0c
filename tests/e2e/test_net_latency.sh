# How fast a shot reaches the other machine, and what an aiming turn costs on the wire,
# measured between two real games over 127.0.0.1. Both players miss, turn after turn; for
# every SPACE the time until the other machine shows the shot's first frame, and for every
# turn the bytes its aiming machine sent. Prints the figures and their medians. Then ESC
# on the guest during player 1's turn abandons the match on both machines.
source "$SOURCE_DIR/tests/e2e/net_lib.sh"

[ -n "${NET_TURN_PROBE:-}" ] || fail "NET_TURN_PROBE is not set to the probe library"
TURNS=${NET_LATENCY_TURNS:-6}

# The set-up of the single-game test; two seconds of power minus make each player's shot
# come down short, and it stays short for the rest of the game.

read_panel_height
host_log=$(mktemp) guest_log=$(mktemp)
export NET_TURN_PROBE_FILE=$host_log
start_host 0,0,0,0,0,0
export NET_TURN_PROBE_FILE=$guest_log
join_guest
side host
choose "$SINGLE_GAME"

SPACES=()
for turn in $(seq 1 "$TURNS"); do
    player=$((2 - turn % 2))
    aiming=$([ $player = 1 ] && echo host || echo guest)
    watching=$([ $player = 1 ] && echo guest || echo host)
    side $watching
    wait_until "player $player's panel on the $watching" panel_of $player
    side $aiming
    wait_until "player $player's panel on the $aiming" panel_of $player
    if [ "$turn" -le 2 ]; then
        hold_power_minus 2
        power=$(power_field)
        side $watching
        wait_until "the $watching's panel to follow" eval '[ "$(power_field)" = "$power" ]'
        side $aiming
    fi
    pressed=$(fire_timed) || fail "player $player's SPACE was not pressed"
    SPACES+=("$player $pressed")
done

# When the other machine first showed the scene after each SPACE, and what the aiming
# machine sent from its panel's coming to the next panel's.
report=$(for space in "${SPACES[@]}"; do
    read -r player pressed <<<"$space"
    aiming_log=$([ "$player" = 1 ] && echo "$host_log" || echo "$guest_log")
    watching_log=$([ "$player" = 1 ] && echo "$guest_log" || echo "$host_log")
    took=$(space_to_shot_us "$pressed" "$watching_log")
    [ "$took" != missing ] || { echo "missing"; continue; }
    sent=$(awk -v t="$pressed" '
        $1 == "panel" && $2 < t { udp = $3; bytes = $4; moves = $5 }
        $1 == "panel" && $2 > t { print $3 - udp, $4 - bytes, $5 - moves; exit }' "$aiming_log")
    echo "$player $took ${sent:-unfinished}"
done)
echo "player  SPACE-to-shot-on-the-other-machine(us)  udp-bytes  move-bytes  moves"
echo "$report"
! grep -q missing <<<"$report" || fail "a shot never showed on the other machine"
median=$(awk '{ print $2 }' <<<"$report" | median)
echo "median SPACE-to-shot on the other machine: $median us over ${#SPACES[@]} shots"
held=$(awk 'NR <= 2 && $3 != "unfinished" { print "player " $1 ": " $3 " UDP bytes, " $4 " bytes in " $5 " moves" }' <<<"$report")
echo "an aiming turn with two seconds of power minus: $held"
# Ten frames at 60 Hz: far past the two the loopback should take, but a turn that waited
# for the panel to catch up, or for a message stuck in a queue, would show here.
[ "$median" -lt 166667 ] || fail "the median time of $median us is over ten frames"

# ESC on the guest while player 1 aims: the host is back at its menu, the guest at its
# waiting screen.
side host
wait_until "player 1's panel on the host" panel_of 1
side guest
wait_until "player 1's panel on the guest" panel_of 1
press_key Escape
wait_until "the guest's waiting screen" notice_shown
side host
wait_until "the host's menu" back_in_menu
note "ESC on the guest abandoned the match on both"
rm -f "$host_log" "$guest_log"
