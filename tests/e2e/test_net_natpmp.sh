# Two friends on two home networks, in the NAT lab of nat_lab.sh, the host's router
# answering NAT-PMP alone (Debian's miniupnpd with UPnP off), as many home routers do: the
# host's invite code is the router's mapped port and needs no reply code, the guest joins
# by it alone and they play a single game; the router forwards the port while the host
# hosts, and no longer once it has left.
source "$SOURCE_DIR/tests/e2e/net_lib.sh"

if [ "$(id -u)" != 0 ]; then
    echo "SKIPPED: making network namespaces needs root (CI runs as root)"
    exit 77
fi

source "$SOURCE_DIR/tests/e2e/nat_lab.sh"
source "$SOURCE_DIR/tests/e2e/punch_lib.sh"
[ -x "${READ_CODE:-}" ] || fail "READ_CODE is not set to the read_code tool"

# What the router forwards to the home by its own NAT rules that miniupnpd manages, one
# "PORT->ADDR:PORT" per rule; a chain nft cannot list fails the test.
router_forwards() {
    local rules
    rules=$(in_ns "$LAB-router" nft list chain inet filter prerouting_miniupnpd 2>&1) ||
        fail "nft cannot list the router's chain prerouting_miniupnpd: $rules"
    sed -n 's/.* dport \([0-9]*\) dnat ip to \([0-9.:]*\).*/\1->\2/p' <<<"$rules"
}

read_panel_height
host_DISPLAY=$DISPLAY
start_second_display

lab_two_homes
lab_upnp router ri ro 198.51.100.0/24 natpmp
ASK_ROUTER=1 host_hosts
held=$("$READ_CODE" invite "$INVITE") || fail "the host's invite code $INVITE cannot be read: $held"
[ "$held" = "ipv4 $HOST_OUTSIDE:$NET_PORT" ] ||
    fail "the host's invite code holds $(tr '\n' ' ' <<<"$held"), not the router's port $HOST_OUTSIDE:$NET_PORT alone"
forwarded=$(router_forwards)
[ "$forwarded" = "$NET_PORT->$HOST_IP:$NET_PORT" ] || fail "the router forwards: ${forwarded:-nothing}"
grep -q "NAT-PMP port mapping request : $NET_PORT->$HOST_IP:$NET_PORT udp lifetime=3600s" "$UPNP_LOG" ||
    fail "the router's log holds no NAT-PMP request of the host's for an hour: $(grep NAT-PMP "$UPNP_LOG")"
note "the router forwards UDP $NET_PORT to $HOST_IP:$NET_PORT by NAT-PMP; the code holds $held and asks no reply"

wait_until "the host's hosting screen to settle" steady_status_line invite
guest_joins
side host
wait_until "the host's menu once player 2 has joined" host_menu_shown
remember_menu
side guest
wait_until "the guest's waiting screen" guest_waiting
has_said "Reply code" && fail "the guest asked for a reply code where the router forwards the port: $(says "Reply code")"
note "the guest joined by the invite code alone"
play_single_game "NAT-PMP"
both_leave
wait_until "the router to forward nothing" eval '[ -z "$(router_forwards)" ]'
note "after the host left, the router forwards nothing"
