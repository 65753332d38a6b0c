# Two friends whose IPv4 routers both give every destination a port of their own
# (symmetric NATs, as many mobile carriers' are), so that no IPv4 punch can bring them
# together, but whose homes have IPv6 behind stateful filters that let in only answers:
# the NAT lab of nat_lab.sh, checked first. The host's invite code carries its IPv6 address
# and port, the guest's reply code its own; typed into the host's window, with Enter, the
# reply code brings the two together within 5 s through the punch over IPv6, a game says
# "over IPv6" on its standard output, and they play a single game.
source "$SOURCE_DIR/tests/e2e/net_lib.sh"

if [ "$(id -u)" != 0 ]; then
    echo "SKIPPED: making network namespaces needs root (CI runs as root)"
    exit 77
fi

source "$SOURCE_DIR/tests/e2e/nat_lab.sh"
source "$SOURCE_DIR/tests/e2e/punch_lib.sh"
[ -x "${READ_CODE:-}" ] || fail "READ_CODE is not set to the read_code tool"

# Codes of any length in groups of four symbols with dashes: the game's decoder says
# what they hold.
INVITE_SHAPE='[0-9A-Z]{4}(-[0-9A-Z]{4})*(-[0-9A-Z]{1,3})?'
REPLY_SHAPE=$INVITE_SHAPE
# The longest code the Join field holds, dashes included.
JOIN_FIELD=60

# code_carries KIND CODE WHOSE ADDRESS PORT : the code (invite or reply), read by the
# game's own decoder, holds this IPv6 address with a port that matches the pattern PORT,
# and fits the Join field.
code_carries() {
    local held
    held=$("$READ_CODE" "$1" "$2") || fail "the $3's $1 code $2 cannot be read: $held"
    grep -qx "ipv6 \[$4\]:$5" <<<"$held" ||
        fail "the $1 code carries no IPv6 address of the $3's ([$4]:$5): it holds $(tr '\n' ' ' <<<"$held")"
    [ "${#2}" -le "$JOIN_FIELD" ] || fail "the $3's $1 code has ${#2} characters, more than the Join field's $JOIN_FIELD: $2"
    note "the $3's $1 code holds $(tr '\n' ' ' <<<"$held")"
}

eval "plain_$(declare -f host_hosts)"
host_hosts() {
    plain_host_hosts
    code_carries invite "$INVITE" host "$HOST_IP6" "$NET_PORT"
}
reply_carries_guest_ipv6() { code_carries reply "$REPLY" guest "$GUEST_IP6" "[1-9][0-9]*"; }

# The lines of either game's standard output that name the route as IPv6.
said_over_ipv6() { grep -H "over IPv6" "$host_SCRATCH/stdout" "$guest_SCRATCH/stdout"; }

read_panel_height
host_DISPLAY=$DISPLAY
start_second_display

lab_two_homes symmetric ipv6
lab_check_symmetric
lab_check_ipv6_filters

BEFORE_TYPING=reply_carries_guest_ipv6 join_by_reply_code "IPv6"
wait_until "a game to say it connected over IPv6" eval 'said_over_ipv6 >/dev/null'
note "said: $(said_over_ipv6 | sed "s|^$host_SCRATCH/stdout:|host: |; s|^$guest_SCRATCH/stdout:|guest: |" | tr '\n' ' ')"
play_single_game "IPv6"
both_leave
