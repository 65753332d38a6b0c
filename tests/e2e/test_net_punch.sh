# Two friends on two home networks whose routers open no port for them, in the NAT lab of
# nat_lab.sh: each home behind a router that masquerades it, the internet between them with
# two STUN servers, and the games told to ask those servers only. Each row builds the lab
# anew:
# 1. The host's router answers UPnP: its invite code alone lets the guest in, and no reply
#    code is asked for.
# 2. Neither router opens anything: the guest that joins by the host's code prints a reply
#    code; typed into the field of the host's hosting screen, with Enter, it brings the two
#    together within 5 s, and they play a single game.
# 3. The same behind two NATs on the guest's side, its home router behind a provider's.
# 4. Both routers give every destination a port of their own (symmetric NATs), and neither
#    maps one: the host's code still asks for a reply, and the guest's reply code, which
#    has no outside port, makes the host say at once, with no punch in vain, that its port
#    be forwarded or player 2's router map one; a player on the home network still joins
#    by address.
# 5. Both players behind one router, which sends nothing for its own outside address back
#    in: a reply code of nobody's gets nothing through, and the host says what to do 5 s
#    after Enter; then the guest's own reply code brings the two together across their
#    own network, and they play a single game.
source "$SOURCE_DIR/tests/e2e/net_lib.sh"

if [ "$(id -u)" != 0 ]; then
    echo "SKIPPED: making network namespaces needs root (CI runs as root)"
    exit 77
fi

source "$SOURCE_DIR/tests/e2e/nat_lab.sh"
source "$SOURCE_DIR/tests/e2e/punch_lib.sh"

# On the host, with the hosting screen asking for a reply code (kept as before_reply): a
# reply code of nobody's (11.0.1.2:40001 outside, 192.168.1.5:4977 at home) gets nothing
# through, and the host says what to do once its 5 s of punching are over, not before and
# not much later; erased, the field is as it was.
nothing_gets_through() {
    xdotool type --delay 120 "02R0-0419-RGE0-N00G-A4VH-Y"
    local advice="Nothing came through from player 2 in 5 s: check the reply code" pressed=$EPOCHREALTIME
    press_key Return
    wait_until "the host to say what to do" has_said "$advice"
    # When the host wrote the line, not when a check on a loaded machine came round to see it.
    local said
    said=$(awk -v now="$(stat -c %.9Y "$SCRATCH/stdout")" -v then="$pressed" 'BEGIN { printf "%.2f", now - then }')
    awk -v t="$said" 'BEGIN { exit !(t >= 5 && t <= 7) }' ||
        fail "the host said what to do $said s after Enter, not 5 s after it"
    note "a reply code of nobody's: $said s after Enter the host said: $(says "$advice")"
    xdotool key --delay 50 --repeat 26 BackSpace
    wait_until "the host's field to be empty again" eval 'status_line erased && same_picture "$SCRATCH/status_erased.png" "$SCRATCH/status_before_reply.png"'
}

read_panel_height
host_DISPLAY=$DISPLAY
start_second_display

# 1. The host's router maps the port: the code alone suffices.
lab_two_homes
lab_upnp router ri ro 198.51.100.0/24
ASK_ROUTER=1 host_hosts
wait_until "the host's status line to settle" steady_status_line invite
guest_joins
side host
wait_until "the host's menu once player 2 has joined" host_menu_shown
side guest
wait_until "the guest's waiting screen" guest_waiting
save_frame guest_waiting_upnp
has_said "Reply code" && fail "the guest asked for a reply code where the router forwards the port: $(says "Reply code")"
note "the router forwards the port: the guest joined by the invite code alone"
both_leave
grep -q "AddPortMapping" "$UPNP_LOG" || fail "the host never asked the router for its port"
lab_reset

# 2. Neither router opens a port.
lab_two_homes
join_by_reply_code "single NAT"
play_single_game "single NAT"
both_leave
lab_reset

# 3. The guest behind its home router and its provider's NAT.
lab_two_homes provider
join_by_reply_code "double NAT"
play_single_game "double NAT"
both_leave
lab_reset

# 4. Both routers are symmetric and map nothing: what works instead, after the reply.
lab_two_homes symmetric
host_hosts
wait_until "the host's hosting screen to settle" steady_status_line before_reply
guest_joins
wait_until "the guest's reply code" has_said "Reply code: "
REPLY=$(says "Reply code: " | sed -En "s/^Reply code: ($REPLY_SHAPE)  .*/\1/p")
[ -n "$REPLY" ] || fail "the guest's reply line reads: $(says "Reply code: ")"
side host
park_pointer
xdotool type --delay 120 "$REPLY"
wait_until "the host's hosting screen to show what was typed" status_line_is_not before_reply
pressed=$EPOCHREALTIME
press_key Return
wait_until "the host to say what works instead" eval 'what_works_instead >/dev/null'
sentence=$(what_works_instead)
# When the host wrote the line, not when a check on a loaded machine came round to see it:
# well before the 5 s that a punch would have taken.
said=$(awk -v now="$(stat -c %.9Y "$SCRATCH/stdout")" -v then="$pressed" 'BEGIN { printf "%.2f", now - then }')
awk -v t="$said" 'BEGIN { exit !(t <= 3) }' || fail "the host said it $said s after Enter"
[ "$(grep -c . <<<"$sentence")" = 1 ] || fail "the host said it more than once: $sentence"
[[ $sentence == *" $NET_PORT "* ]] || fail "the host's sentence does not name its port $NET_PORT: $sentence"
wait_until "the host's hosting screen to settle" steady_status_line symmetric
save_frame host_symmetric
note "symmetric NATs: $said s after Enter on the reply code $REPLY the host said '$sentence'"
# It still hosts for its own network: a player on the router's inside joins by address.
GAME_NETNS=$LAB-router GUEST_JOINS=$HOST_IP:$NET_PORT start_side guest
side host
wait_until "a player at home to join by address" host_menu_shown
note "a player on the home network joined with --join $HOST_IP:$NET_PORT"
both_leave
lab_reset

# 5. Both players behind the host's router.
lab_one_router
GUEST_NS=house BEFORE_TYPING=nothing_gets_through join_by_reply_code "one router"
play_single_game "one router"
both_leave
