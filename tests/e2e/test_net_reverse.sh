# The reverse route, in the NAT lab of nat_lab.sh: the host's router gives every
# destination a port of its own (a symmetric NAT) and answers no UPnP, so the host's code
# asks for a reply; the guest's router maps a port by UPnP (Debian's miniupnpd), so the
# guest's reply code gives that mapping. Typed into the host's window, with Enter, it brings
# the two together within 5 s with no punch to wait for, both games say that the guest came
# in through its router's mapping, they play a single game, and the guest's mapping is
# removed as it leaves.
source "$SOURCE_DIR/tests/e2e/net_lib.sh"

if [ "$(id -u)" != 0 ]; then
    echo "SKIPPED: making network namespaces needs root (CI runs as root)"
    exit 77
fi

source "$SOURCE_DIR/tests/e2e/nat_lab.sh"
source "$SOURCE_DIR/tests/e2e/punch_lib.sh"
[ -x "${READ_CODE:-}" ] || fail "READ_CODE is not set to the read_code tool"

ROUTE_WORDS="through player 2's router's mapping"

# The guest's reply codes as it printed them, the last one first: the code changes when the
# mapping comes after STUN's address.
reply_codes() {
    sed -En "s/^Reply code: ($REPLY_SHAPE)  \(player 1 types it into the host's window\)\$/\\1/p" \
        "$SCRATCH/stdout" | tac
}
# The first of them, read by the game's own decoder, that gives the guest's router's
# mapping at its outside address: it lands in REPLY.
mapped_reply() {
    local code held
    for code in $(reply_codes); do
        held=$("$READ_CODE" reply "$code") || fail "the guest's reply code $code cannot be read: $held"
        if grep -qx mapped <<<"$held"; then
            grep -q "^ipv4 $GUEST_OUTSIDE:[1-9][0-9]*\$" <<<"$held" ||
                fail "the guest's mapped reply code is not at its router's address $GUEST_OUTSIDE: $(tr '\n' ' ' <<<"$held")"
            REPLY=$code
            REPLY_HOLDS=$(tr '\n' ' ' <<<"$held")
            return 0
        fi
    done
    return 1
}

read_panel_height
host_DISPLAY=$DISPLAY
start_second_display

lab_two_homes random
lab_upnp grouter gri gro 203.0.113.0/24

# The host asks its router, which does not answer, and STUN finds a new port for every
# server: still a code, that asks for a reply.
ASK_ROUTER=1 host_hosts
wait_until "the host's hosting screen to settle" steady_status_line before_reply
guest_joins
wait_until "the guest's reply code with its router's mapping" mapped_reply
note "the guest's reply code $REPLY holds $REPLY_HOLDS"
grep -q "AddPortMapping" "$UPNP_LOG" || fail "the guest never asked its router for a port"
guest_waiting && fail "the guest is in before the host has its reply code"

side host
park_pointer
xdotool type --delay 120 "$REPLY"
wait_until "the host's hosting screen to show what was typed" status_line_is_not before_reply
wait_until "the host's hosting screen to settle" steady_status_line typed
pressed=$EPOCHREALTIME
press_key Return
side guest
took=$(wait_until_timed "the guest to be in after Enter" "$pressed" guest_waiting)
awk -v t="${took#* }" 'BEGIN { exit !(t <= 5) }' ||
    fail "the guest was in between $took s after Enter, not within 5 s"
save_frame guest_in_by_mapping
note "the guest was in between $took s after Enter"

# Both games tell how the guest came in, on their standard output.
side host
wait_until "the host's menu once player 2 has joined" host_menu_shown
remember_menu
wait_until "the host to say how player 2 came in" has_said "Player 2 has joined"
host_said=$(says "Player 2 has joined")
[[ "$host_said" == *"from $GUEST_OUTSIDE $ROUTE_WORDS" ]] || fail "the host said: $host_said"
side guest
wait_until "the guest to say how it came in" has_said "Joined player 1"
guest_said=$(says "Joined player 1")
[[ "$guest_said" == *" $ROUTE_WORDS" ]] || fail "the guest said: $guest_said"
note "host: $host_said; guest: $guest_said"

play_single_game "reverse route"
both_leave
# The way out removed the guest's mapping.
grep -q "DeletePortMapping" "$UPNP_LOG" || fail "the guest's mapping was not removed as it left: $(cat "$UPNP_LOG")"
note "the guest's mapping was removed as it left"
