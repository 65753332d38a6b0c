# Two friends on two home networks: a small internet of network namespaces inside this
# machine. The host's "home" sits behind a "router" that masquerades it (nftables) and
# runs Debian's miniupnpd; the guest sits on the "internet". Until the host asks its router
# the guest cannot reach it; once asked, the host prints and shows an invite code. A
# stranger on the internet who knocks at the forwarded port without the code is not let
# in, and the host's hosting screen names the stranger's address; the guest joins with the
# code and they play a single game; the router's table holds the mapping while the host
# hosts and loses it at the host's Exit. With --no-upnp the host never asks, and with the
# router's UPnP stopped it says so within 3 s and hosts for its home.
# A router that never finishes its answer does not hold up the host's leaving. A mapping
# deleted on the router is asked for again at the next renewal; with the router gone the
# host says so once the lease has run out, and maps again when it is back; and when the
# host's X server goes away, the mapping goes with the game.
source "$SOURCE_DIR/tests/e2e/net_lib.sh"

if [ "$(id -u)" != 0 ]; then
    echo "SKIPPED: making network namespaces needs root (CI runs as root)"
    exit 77
fi

# The small internet, named after this run (nat_lab.sh): home -- router -- internet.
NS=rvd$$
LAB=$NS
source "$SOURCE_DIR/tests/e2e/nat_lab.sh"
HOME_NS=$NS-home ROUTER_NS=$NS-router INTERNET_NS=$NS-inet
HOME_IP=198.51.100.2 ROUTER_INSIDE=198.51.100.1 ROUTER_OUTSIDE=11.0.0.1 GUEST_IP=11.0.0.20
STRANGER_IP=11.0.0.30
# The host's settled hosting screens, kept past the scratch folder of the game that showed
# them: each start of a side begins a new one.
KEPT=$(mktemp -d)
HOST_XVFB=

eval "lab_$(declare -f net_cleanup)"
net_cleanup() {
    lab_net_cleanup
    [ -n "$HOST_XVFB" ] && kill "$HOST_XVFB" 2>/dev/null
    rm -rf "$KEPT"
}
trap net_cleanup EXIT

# home -- router -- internet, each link a veth pair. Only the home has a way out, through
# its router; the internet knows no home network.
make_internet() {
    lab_namespace home router inet
    lab_link home h "$HOME_IP/24" router ri "$ROUTER_INSIDE/24"
    lab_link router ro "$ROUTER_OUTSIDE/24" inet i "$GUEST_IP/24"
    ip -n "$INTERNET_NS" addr add "$STRANGER_IP/24" dev "$NS-i"
    ip -n "$HOME_NS" route add default via "$ROUTER_INSIDE"
    lab_router router ri ro
    note "home $HOME_IP behind router $ROUTER_OUTSIDE, guest $GUEST_IP and a stranger $STRANGER_IP on the internet"
}

start_router() {
    lab_upnp router ri ro 198.51.100.0/24
    ROUTER_LOG=$UPNP_LOG
}
stop_router() { lab_stop_upnp; }

# upnpc from a client at home, its output on standard output. On a loaded machine the
# router can miss the 2 s that upnpc gives it to answer the search: upnpc is run again
# then, up to five times; a router not found by then fails the test, so that an empty
# table is never read from a router that was not asked.
upnpc_at_home() {
    local tries said
    for tries in 1 2 3 4 5; do
        said=$(in_ns "$HOME_NS" upnpc "$@" 2>&1)
        grep -q "No valid UPNP Internet Gateway Device found" <<<"$said" || { echo "$said"; return 0; }
    done
    fail "upnpc $* found no router in five tries: $said"
}
# The router's table as a client at home lists it, one "UDP ext->addr:port" per mapping.
router_mappings() {
    local -
    set -o pipefail
    upnpc_at_home -l | sed -n 's/^ *[0-9]* UDP *\([0-9]*->[0-9.:]*\) .*/\1/p'
}
# The router's own NAT rules that miniupnpd manages; a chain nft cannot list fails the test.
router_nat_rules() {
    local rules
    rules=$(in_ns "$ROUTER_NS" nft list chain inet filter prerouting_miniupnpd 2>&1) ||
        fail "nft cannot list the router's chain prerouting_miniupnpd: $rules"
    grep -c dnat <<<"$rules"
}

# The host leaves: ESC on its hosting screen, Exit on its menu. Code 0 and the goodbye
# text after whatever it printed before. The seconds from the first press to the goodbye,
# the game's last act, land in EXIT_TOOK: the goodbye's time is when the game wrote it, not
# when a check on a loaded machine came round to see the game gone.
host_exits() {
    local tries pressed
    if hosting_screen_shown; then
        pressed=$EPOCHREALTIME
        press_key Escape
    else
        menu_point $EXIT_ITEM
        pressed=$EPOCHREALTIME
        for tries in 1 2 3 4 5; do
            click
            window_gone && break
        done
    fi
    wait_for_exit
    [ "$GAME_RC" = 0 ] || fail "the host ended with exit code $GAME_RC"
    grep -q "Thank you for playing" "$SCRATCH/stdout" || fail "the host said: $(cat "$SCRATCH/stdout")"
    EXIT_TOOK=$(awk -v a="$pressed" -v b="$(stat -c %.9Y "$SCRATCH/stdout")" 'BEGIN { printf "%.2f", b - a }')
}

# A line of the host's standard output that begins with this text.
host_says() { grep -m1 "^$1" "$SCRATCH/stdout"; }

# The hosting screen (or the menu's status line), grabbed until two grabs in a row agree,
# kept under a name in KEPT.
steady_status_line() {
    status_line "$1"
    cp "$SCRATCH/status_$1.png" "$SCRATCH/status_before.png"
    status_line "$1"
    same_picture "$SCRATCH/status_$1.png" "$SCRATCH/status_before.png" &&
        cp "$SCRATCH/status_$1.png" "$KEPT/status_$1.png"
}

read_panel_height
host_DISPLAY=$DISPLAY
start_second_display
make_internet
start_router

# A code with one symbol mistyped (11.0.0.1 port 4978 with the secret 5a3c91e07b is
# 0B00-0024-VJB8-Y93R-3V9) could still be a host's name, so it is looked up; out on the
# internet no host goes by it either, and the guest says what is wrong with it both ways
# and ends with 1.
side guest
e2e_scratch
trap net_cleanup EXIT
write_config "[FULLSCREEEN] 0" "[SCREENWIDTH] 800" "[SCREENHEIGHT] 600"
GAME_NETNS=$INTERNET_NS GAME_OPTIONS="--join 0B00-0024-VJB8-Y93R-3V8" start_game PATH="$NO_XMESSAGE"
wait_for_exit
[ "$GAME_RC" = 1 ] && stdout_is "0B00-0024-VJB8-Y93R-3V8 is neither the name of a host that can be found nor an invite code that can be read.
That invite code has a typing mistake: check it with the host
" || fail "a mistyped code ended with exit code $GAME_RC and: $(cat "$SCRATCH/stdout")"
note "a mistyped invite code that is no host's name either: both said, exit code 1"

# 1. --no-upnp (how the network tests host unless ASK_ROUTER is set): the host never asks,
# and the guest out on the internet cannot reach it.
GAME_NETNS=$HOME_NS start_side host FIXED_RAND=0,0,0,0,0,0
wait_for_hosting_screen
steady_status_line plain_host
# The guest knows the router by a name of eleven letters, as a Raspberry Pi is called out
# of the box: a name, not an invite code, found at the router's address.
mkdir -p "/etc/netns/$INTERNET_NS"
echo "$ROUTER_OUTSIDE raspberrypi" >"/etc/netns/$INTERNET_NS/hosts"
GAME_NETNS=$INTERNET_NS GUEST_JOINS=raspberrypi:$NET_PORT start_side guest
wait_for_exit
[ "$GAME_RC" = 1 ] || fail "the guest ended with exit code $GAME_RC before the host asked its router"
stdout_is "Cannot reach the host $ROUTER_OUTSIDE:$NET_PORT"$'\n' || fail "the guest said: $(cat "$SCRATCH/stdout")"
note "before the host asks its router, the guest cannot reach it (by the name raspberrypi)"
side host
host_exits
grep -q "M-SEARCH\|AddPortMapping" "$ROUTER_LOG" && fail "the host with --no-upnp asked its router: $(grep "M-SEARCH\|AddPortMapping" "$ROUTER_LOG")"
[ "$(router_nat_rules)" = 0 ] || fail "the router forwards a port after a host with --no-upnp"
note "--no-upnp: no search for the router and no mapping in its log or its rules"

# 2. The host asks: an invite code on standard output and on its hosting screen. Another
# program at home already holds the router's port of the same number, so the router gives
# the host the next one, and the code carries it.
OTHER_MAPPING="$NET_PORT->$HOME_IP:$((NET_PORT + 100))"
upnpc_at_home -e other -a "$HOME_IP" $((NET_PORT + 100)) "$NET_PORT" UDP >/dev/null
[ "$(router_mappings)" = "$OTHER_MAPPING" ] || fail "the router's table holds: $(router_mappings)"
GAME_NETNS=$HOME_NS ASK_ROUTER=1 start_side host FIXED_RAND=0,0,0,0,0,0
wait_for_hosting_screen
wait_until "the host's invite code" host_says "Invite code: "
invite=$(host_says "Invite code: ")
code=$(echo "$invite" | sed -En 's/^Invite code: ([0-9A-Z]{4}(-[0-9A-Z]{4}){3}-[0-9A-Z]{3})  \(player 2 types: rovodoruvo --join \1\)$/\1/p')
[ -n "$code" ] || fail "the host's invite line reads: $invite"
note "the host printed: $invite"
grep -q "M-SEARCH" "$ROUTER_LOG" || fail "the router saw no search from the host"
wait_until "the host's hosting screen to settle" steady_status_line invite
same_picture "$KEPT/status_invite.png" "$KEPT/status_plain_host.png" &&
    fail "the host's hosting screen shows no invite code"
save_frame host_invite
mappings=$(router_mappings | sort)
expected=$(printf '%s\n' "$OTHER_MAPPING" "$((NET_PORT + 1))->$HOME_IP:$NET_PORT" | sort)
[ "$mappings" = "$expected" ] || fail "the router's table holds: ${mappings:-nothing}"
# The game's entry: its description names the game, its lease is at most the hour asked.
lease=$(upnpc_at_home -l | sed -n "s/.*'Rovodoruvo network game' '' \([0-9]*\)\$/\1/p")
[ -n "$lease" ] && [ "$lease" -gt 3000 ] && [ "$lease" -le 3600 ] ||
    fail "the game's mapping is not named for the game with an hour's lease: $(upnpc_at_home -l | grep UDP)"
note "the router maps UDP $((NET_PORT + 1))->$HOME_IP:$NET_PORT for the game for $lease s, beside the other program's"

# 3. A stranger on the internet knocks at the forwarded port in the game's own words, but
# without the code: the host never answers, and its hosting screen names the stranger.
said=$(in_ns "$INTERNET_NS" "$NET_PROBE" --from "$STRANGER_IP" "$ROUTER_OUTSIDE:$((NET_PORT + 1))" | tr '\n' ' ')
[ "$said" = "no answer " ] || fail "the stranger at $STRANGER_IP was answered: $said"
wait_until "the host's hosting screen to tell of the stranger" status_line_is_not invite
keep_status_line stranger
save_frame host_turned_stranger_away
note "a stranger at $STRANGER_IP without the code had no answer, and the host's hosting screen changed"

# 4. The guest on the internet joins with the code and they play a single game.
GAME_NETNS=$INTERNET_NS GUEST_JOINS=$code start_side guest
side host
wait_until "the host's menu once player 2 has joined" host_menu_shown
remember_menu
note "player 2 joined with --join $code"
choose "$SINGLE_GAME"
wait_until "player 1's panel on the host" panel_of 1
side guest
wait_until "player 1's panel on the guest" panel_of 1
side host
# The host's first numbers make both starting aims hit: player 1's shot wins the game.
fire_with_space
for s in guest host; do
    side $s
    wait_until "the result screen on the $s" result_screen_shown
    save_frame "${s}_result"
    expect_result_scores 1 0
    expect_winner_line 1
    note "$s: 1 - 0, PLAYER 1 WINS!"
done
side guest
dismiss_result
side host
dismiss_result
wait_until "the host's menu after the result" back_in_menu
host_exits
side guest
wait_for_exit
[ "$GAME_RC" = 1 ] && stdout_is $'Player 1 has left\n' ||
    fail "the guest ended with exit code $GAME_RC and said: $(cat "$SCRATCH/stdout")"
mappings=$(router_mappings)
[ "$mappings" = "$OTHER_MAPPING" ] || fail "after the host's Exit the router's table holds: ${mappings:-nothing}"
upnpc_at_home -d "$NET_PORT" UDP >/dev/null
[ "$(router_nat_rules)" = 0 ] || fail "the router still forwards a port after the host's Exit"
note "after the host's Exit the router's table holds only the other program's mapping"

# 5. No router answers: said within 3 s, and players at home still join by address.
stop_router
GAME_NETNS=$HOME_NS ASK_ROUTER=1 start_side host FIXED_RAND=0,0,0,0,0,0
window_at=$(seconds_since_start)
# The host asks its router as soon as its window is open, while it loads.
sentence="No router answered, so players on this network join with rovodoruvo --join $HOME_IP:$NET_PORT."
wait_until "the host to say no router answered" host_says "No router answered"
# When the host wrote the line, not when a check on a loaded machine came round to see it:
# the host writes nothing else to standard output meanwhile.
said_at=$(awk -v now="$(stat -c %.9Y "$SCRATCH/stdout")" -v then="$GAME_STARTED" 'BEGIN { printf "%.2f", now - then }')
[ "$(host_says "No router answered")" = "$sentence" ] || fail "the host said: $(host_says "No router answered")"
awk -v a="$window_at" -v b="$said_at" 'BEGIN { exit !(b - a <= 3) }' ||
    fail "the host took $(awk -v a="$window_at" -v b="$said_at" 'BEGIN { print b - a }') s after its window to say no router answered"
note "the host said '$sentence' $said_at s after its start, its window seen at $window_at s"
wait_for_hosting_screen
wait_until "the host's hosting screen to settle" steady_status_line no_router
for other in plain_host invite; do
    same_picture "$KEPT/status_no_router.png" "$KEPT/status_$other.png" &&
        fail "the host's hosting screen without a router is the same as the $other one"
done
GAME_NETNS=$ROUTER_NS GUEST_JOINS=$HOME_IP:$NET_PORT start_side guest
side host
wait_until "a player at home to join by address" host_menu_shown
host_exits
# The guest's own word that it was in: told that player 1 left, not that no host answered.
side guest
wait_for_exit
[ "$GAME_RC" = 1 ] && stdout_is $'Player 1 has left\n' ||
    fail "the player at home ended with exit code $GAME_RC and said: $(cat "$SCRATCH/stdout")"
note "a player on the home network joined with --join $HOME_IP:$NET_PORT, and was told when player 1 left"

# 5. A router that answers the search and then never finishes its answer (for five
# minutes): the host that leaves while it is still waiting for the router waits half a
# second for it at most, where a host that waited for the router's answer would not end.
# The half second itself is timed by test_router.cpp, on a network of its own: here the
# host must be gone within 10 s of ESC on its hosting screen, however loaded the machine.
STALLING_LOG=$LAB_DIR/stalling.log
ip netns exec "$ROUTER_NS" python3 "$SOURCE_DIR/tests/support/stalling_router.py" "$ROUTER_INSIDE" 300 \
    >"$STALLING_LOG" 2>&1 &
STALLING_PID=$!
wait_until "the stalling router to listen" grep -q ready "$STALLING_LOG"
GAME_NETNS=$HOME_NS ASK_ROUTER=1 start_side host FIXED_RAND=0,0,0,0,0,0
wait_for_hosting_screen
wait_until "the host to ask the router for its description" grep -q asked "$STALLING_LOG"
host_exits
[ "$(grep -c "^Invite code\|^No router\|^The router" "$SCRATCH/stdout")" = 0 ] ||
    fail "the stalling router answered the host: $(cat "$SCRATCH/stdout")"
awk -v took="$EXIT_TOOK" 'BEGIN { exit !(took < 10) }' ||
    fail "the host waiting for its router ended $EXIT_TOOK s after ESC on its hosting screen"
note "the host still waiting for its router ended $EXIT_TOOK s after ESC on its hosting screen"
kill "$STALLING_PID"
wait "$STALLING_PID" 2>/dev/null

# 6. The host on an X server of its own, with a lease of 4 s (renewed every 2 s) asked
# through ROVODORUVO_ROUTER_LEASE.
start_router
file=$(mktemp)
Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp -noreset -r >"$file" 2>/dev/null &
HOST_XVFB=$!
wait_until "the host's own X server" test -s "$file"
side host
DISPLAY=":$(head -n1 "$file")"
rm -f "$file"
GAME_NETNS=$HOME_NS ASK_ROUTER=1 start_side host FIXED_RAND=0,0,0,0,0,0 ROVODORUVO_ROUTER_LEASE=4
wait_for_hosting_screen
wait_until "the host's invite code" host_says "Invite code: "
invite=$(host_says "Invite code: ")
wait_until "the host's hosting screen to settle" steady_status_line short_lease
MAPPING="$NET_PORT->$HOME_IP:$NET_PORT"
wait_until "the router's table to hold the game's mapping" eval '[ "$(router_mappings)" = "$MAPPING" ]'
lease=$(upnpc_at_home -l | sed -n "s/.*'Rovodoruvo network game' '' \([0-9]*\)\$/\1/p")
[ -n "$lease" ] && [ "$lease" -le 4 ] || fail "the game's lease is not the 4 s asked: $(upnpc_at_home -l | grep UDP)"
note "the router maps $MAPPING for $lease s"

# Deleted on the router's side, the mapping is asked for again at the next renewal.
deleted=$(upnpc_at_home -d "$NET_PORT" UDP)
grep -q "returned : 0" <<<"$deleted" || fail "upnpc could not delete the game's mapping: $deleted"
wait_until "the renewal to map the port again" eval '[ "$(router_mappings)" = "$MAPPING" ]'
note "deleted on the router, the mapping was renewed"

# With the router gone the renewals fail and are retried; once the lease has run out the
# host says the router stopped forwarding its port, on standard output and in its status
# line. With the router back, a retry maps the port again and the host says its invite
# code again.
stop_router
lost="The router stopped forwarding UDP port $NET_PORT (the game keeps asking), so players on this network join with rovodoruvo --join $HOME_IP:$NET_PORT."
wait_until "the host to say the router stopped forwarding" host_says "The router stopped"
[ "$(host_says "The router stopped")" = "$lost" ] || fail "the host said: $(host_says "The router stopped")"
wait_until "the host's hosting screen to settle" steady_status_line lost
same_picture "$KEPT/status_lost.png" "$KEPT/status_short_lease.png" &&
    fail "the host's hosting screen still shows its invite code"
note "the router stopped: the host said '$lost'"
# While the router forwards nothing, the host may offer a code of the router's address that
# asks for a reply (a guest whose own router maps a port can still come in); once the
# router is back, the last code said is the router's own again.
start_router
router_code_again() {
    [ "$(grep -c "^Invite code: " "$SCRATCH/stdout")" -ge 2 ] &&
        [ "$(grep "^Invite code: " "$SCRATCH/stdout" | tail -n1)" = "$invite" ]
}
wait_until "the host's invite code again" router_code_again
wait_until "the router's table to hold the mapping again" eval '[ "$(router_mappings)" = "$MAPPING" ]'
wait_until "the host's hosting screen to show the invite code again" steady_status_line invite_again
same_picture "$KEPT/status_invite_again.png" "$KEPT/status_short_lease.png" ||
    fail "the host's hosting screen does not show its invite code again"
note "the router back, the host mapped the port again and said: $invite"

# The host's X server goes away: the game ends without a destructor, and removes the
# mapping first.
kill "$HOST_XVFB"
wait "$HOST_XVFB" 2>/dev/null
HOST_XVFB=
wait_for_exit
[ "$GAME_RC" = 1 ] || fail "the host ended with exit code $GAME_RC after its X server"
grep -q "^X connection to .* broken" "$SCRATCH/stderr" || fail "the host said: $(cat "$SCRATCH/stderr")"
mappings=$(router_mappings)
[ -z "$mappings" ] || fail "after the host's X server went, the router's table holds: $mappings"
note "the host's X server gone, the router's table holds no mapping"
