# A small internet of network namespaces inside this machine, for the tests of network play
# between homes: homes behind routers that masquerade them (nftables), an internet between
# them, STUN servers on it (Debian's coturn), and Debian's miniupnpd on a router that a test
# asks for. Every namespace is named after the test's own process (LAB, rvd<pid> by
# default), so runs side by side never meet; all of it goes at the test's exit, and what a
# killed run left is removed by the next. The addresses are made up: they exist only inside
# these namespaces, and nothing in the machine's own namespace routes to them.
#
# Sourced after net_lib.sh it joins that library's clean-up; on its own (a measurement from
# the command line) it sets its own, and brings fallbacks for fail, note and wait_until.
set -u

if ! declare -F fail >/dev/null; then
    fail() { echo "FAIL: $*" >&2; exit 1; }
    note() { echo "ok: $*"; }
    wait_until() {
        local what=$1 end=$((SECONDS + 30))
        shift
        until "$@"; do
            [ "$SECONDS" -lt "$end" ] || fail "timed out waiting for $what"
            sleep 0.05
        done
    }
fi

LAB=${LAB:-rvd$$}
LAB_DIR=$(mktemp -d)
NAT_PROBE="python3 $SOURCE_DIR/tests/support/nat_probe.py"
# The STUN servers on the internet, and the port they answer at.
STUN_1=11.0.2.1 STUN_2=11.0.2.2 STUN_PORT=3478
STUN_PID=
UPNP_PID=

in_ns() { ip netns exec "$@"; }

lab_remove_namespaces() {  # prefix
    local ns pid
    for ns in $(ip netns list | awk '{print $1}' | grep "^$1-"); do
        for pid in $(ip netns pids "$ns" 2>/dev/null); do
            kill -KILL "$pid" 2>/dev/null
        done
        ip netns del "$ns" 2>/dev/null
    done
    rm -rf /etc/netns/"$1"-*
}

# Namespaces of a run whose process is gone: killed before its clean-up.
for stale in $(ip netns list | sed -n 's/^rvd\([0-9]*\)-.*/\1/p' | sort -u); do
    kill -0 "$stale" 2>/dev/null || lab_remove_namespaces "rvd$stale"
done

lab_cleanup() {
    local pid
    for pid in $STUN_PID $UPNP_PID; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    lab_remove_namespaces "$LAB"
    rm -rf "$LAB_DIR"
}
if declare -F net_cleanup >/dev/null; then
    eval "games_$(declare -f net_cleanup)"
    net_cleanup() {
        games_net_cleanup
        lab_cleanup
    }
    trap net_cleanup EXIT
else
    trap lab_cleanup EXIT
fi
trap 'exit 1' INT TERM HUP

# Everything of the lab goes, ready for another: the games in it must have ended.
lab_reset() {
    lab_cleanup
    STUN_PID= UPNP_PID=
    LAB_DIR=$(mktemp -d)
}

# lab_namespace NAME... : empty namespaces $LAB-NAME with their loopback up.
lab_namespace() {
    local ns
    for ns in "$@"; do
        ip netns add "$LAB-$ns" || fail "cannot make the network namespace $LAB-$ns"
        ip -n "$LAB-$ns" link set lo up
    done
}

# lab_link NS_A IF_A ADDR_A NS_B IF_B ADDR_B : a cable (a veth pair) between two namespaces,
# its ends $LAB-IF_A and $LAB-IF_B (at most 4 letters) with their addresses (ADDR/LENGTH).
lab_link() {
    ip link add "$LAB-$2" netns "$LAB-$1" type veth peer name "$LAB-$5" netns "$LAB-$4" ||
        fail "cannot link $1 and $4"
    ip -n "$LAB-$1" addr add "$3" dev "$LAB-$2"
    ip -n "$LAB-$4" addr add "$6" dev "$LAB-$5"
    ip -n "$LAB-$1" link set "$LAB-$2" up
    ip -n "$LAB-$4" link set "$LAB-$5" up
}

# lab_router NS INSIDE_IF OUTSIDE_IF [random] : the namespace forwards and masquerades what
# leaves by OUTSIDE_IF, as a home router does. Plain masquerade keeps the inside port when
# it is free, one outside port for every destination; `random` gives each destination a
# port of its own (a symmetric NAT). From outside it lets in only answers, and what
# miniupnpd maps (its chains are here, empty until it runs: Debian's nft_init.sh cannot run,
# the functions file it reads is missing). IPv6, where the home has it, is forwarded
# through the same stateful filter and never translated: the home's addresses are its own,
# and only answers to what the home sent come in.
lab_router() {
    in_ns "$LAB-$1" sysctl -qw net.ipv4.ip_forward=1
    in_ns "$LAB-$1" sysctl -qw net.ipv6.conf.all.forwarding=1
    in_ns "$LAB-$1" nft -f - <<EOF || fail "cannot load the nftables rules of $1"
table inet filter {
    chain miniupnpd {
    }
    chain prerouting_miniupnpd {
    }
    chain postrouting_miniupnpd {
    }
    chain forward {
        type filter hook forward priority 0; policy drop;
        ct state established,related accept
        iifname "$LAB-$2" accept
        jump miniupnpd
    }
    chain prerouting {
        type nat hook prerouting priority -100; policy accept;
        jump prerouting_miniupnpd
    }
    chain postrouting {
        type nat hook postrouting priority 100; policy accept;
        jump postrouting_miniupnpd
        oifname "$LAB-$3" meta nfproto ipv4 masquerade ${4:-}
    }
}
EOF
}

# lab_upnp NS INSIDE_IF OUTSIDE_IF HOME_NET [natpmp] : miniupnpd on that router, mapping
# ports for the home network HOME_NET (ADDR/LENGTH) only, by UPnP; with `natpmp`, by NAT-PMP
# alone (at the router's inside address, port 5351), as routers with UPnP off offer. Its log
# is $LAB_DIR/miniupnpd.log.
lab_upnp() {
    local upnp=yes natpmp=no listening="HTTP listening on port"
    [ "${5:-}" = natpmp ] && upnp=no natpmp=yes listening="Listening for NAT-PMP"
    UPNP_LOG=$LAB_DIR/miniupnpd.log
    cat >"$LAB_DIR/miniupnpd.conf" <<EOF
ext_ifname=$LAB-$3
listening_ip=$LAB-$2
port=0
enable_upnp=$upnp
enable_natpmp=$natpmp
secure_mode=yes
uuid=3b4d2a1e-0c5f-4e7a-9d21-7f3a1b2c4d5e
allow 1024-65535 $4 1024-65535
deny 0-65535 0.0.0.0/0 0-65535
EOF
    : >"$UPNP_LOG"
    # Not through in_ns: the process id must be miniupnpd's own, to stop it.
    ip netns exec "$LAB-$1" miniupnpd -f "$LAB_DIR/miniupnpd.conf" -d -P "$LAB_DIR/miniupnpd.pid" \
        >"$UPNP_LOG" 2>&1 &
    UPNP_PID=$!
    UPNP_NS=$LAB-$1
    wait_until "miniupnpd to listen" grep -q "$listening" "$UPNP_LOG"
}

lab_stop_upnp() {
    kill "$UPNP_PID"
    wait "$UPNP_PID" 2>/dev/null
    UPNP_PID=
    [ -z "$(ip netns pids "$UPNP_NS")" ] || fail "miniupnpd did not stop"
}

# lab_stun NS : coturn answering STUN at STUN_1 and STUN_2 in that namespace (addresses of
# its own, on its loopback), with no configuration file, database or log of the system's.
lab_stun() {
    ip -n "$LAB-$1" addr add "$STUN_1/32" dev lo
    ip -n "$LAB-$1" addr add "$STUN_2/32" dev lo
    ip netns exec "$LAB-$1" turnserver -n --stun-only -L "$STUN_1" -L "$STUN_2" -p "$STUN_PORT" --no-cli \
        --no-tls --no-dtls --no-tcp --log-file "$LAB_DIR/turnserver.log" --simple-log --no-stdout-log \
        --pidfile "$LAB_DIR/turnserver.pid" --db "$LAB_DIR/turndb" >/dev/null 2>&1 &
    STUN_PID=$!
    local server
    for server in "$STUN_1" "$STUN_2"; do
        wait_until "the STUN server at $server" eval "in_ns $LAB-$1 $NAT_PROBE stun $server | grep -q '^$server [0-9]'"
    done
}

# lab_ipv6 NS IF ADDR/LENGTH : an IPv6 address on a cable's end in that namespace, usable
# at once: no duplicate address detection, whose wait would race the test.
lab_ipv6() {
    ip -n "$LAB-$1" -6 addr add "$3" dev "$LAB-$2" nodad || fail "cannot give $3 to $2 in $1"
}

# lab_home_ipv6 HOME HOME_IF ROUTER INSIDE_IF OUTSIDE_IF INET_IF PREFIX UPLINK : the home's
# own /64, PREFIX::/64, the home at ::2 and its router at ::1; the router's cable to the
# internet UPLINK::/64 (router ::1, internet ::fe), and the internet's route to the home.
lab_home_ipv6() {
    lab_ipv6 "$1" "$2" "$7::2/64"
    lab_ipv6 "$3" "$4" "$7::1/64"
    lab_ipv6 "$3" "$5" "$8::1/64"
    lab_ipv6 inet "$6" "$8::fe/64"
    ip -n "$LAB-$1" -6 route add default via "$7::1"
    ip -n "$LAB-$3" -6 route add default via "$8::fe"
    ip -n "$LAB-inet" -6 route add "$7::/64" via "$8::1"
}

# The two homes of the tests of hole punching, each behind a home router, with the
# internet between their routers:
#   home (198.51.100.2) - router (11.0.1.1) - inet (STUN 11.0.2.1, 11.0.2.2)
#   inet - grouter (11.0.3.1) - ghome (203.0.113.2)
# lab_two_homes [random] [symmetric] [provider] [ipv6] : `random` makes the host's router
# symmetric, `symmetric` both routers; `provider` puts the guest's home router behind a
# provider's NAT, its outside 100.64.0.2 on the provider's inside, the provider's outside
# 11.0.3.1:
#   ghome (203.0.113.2) - grouter (100.64.0.2) - prov (11.0.3.1) - inet
# `ipv6` gives each home a /64 of the documentation range as well, routed by the internet
# and let through each router's stateful filter (only answers come in); STUN stays IPv4:
#   home (2001:db8:a::2) - router - inet - grouter - ghome (2001:db8:b::2)
# Each router is one hop, and so is the internet: a packet sent with TTL 2 passes its own
# router and ends at the internet's router (or at the provider's, behind two NATs).
lab_two_homes() {
    local host_nat= guest_nat= provider= ipv6=
    [[ " $* " = *" random "* ]] && host_nat=random
    [[ " $* " = *" symmetric "* ]] && host_nat=random guest_nat=random
    [[ " $* " = *" provider "* ]] && provider=1
    [[ " $* " = *" ipv6 "* ]] && ipv6=1
    [ -n "$provider" ] && [ -n "$ipv6" ] && fail "lab_two_homes: this lab has no IPv6 behind a provider's NAT"
    HOST_IP=198.51.100.2 HOST_OUTSIDE=11.0.1.1 GUEST_IP=203.0.113.2 GUEST_OUTSIDE=11.0.3.1
    lab_namespace home router inet ghome grouter
    in_ns "$LAB-inet" sysctl -qw net.ipv4.ip_forward=1
    lab_link home h 198.51.100.2/24 router ri 198.51.100.1/24
    lab_link router ro 11.0.1.1/24 inet i1 11.0.1.254/24
    ip -n "$LAB-home" route add default via 198.51.100.1
    ip -n "$LAB-router" route add default via 11.0.1.254
    lab_router router ri ro $host_nat
    lab_link ghome gh 203.0.113.2/24 grouter gri 203.0.113.1/24
    ip -n "$LAB-ghome" route add default via 203.0.113.1
    if [ -n "$provider" ]; then
        lab_namespace prov
        lab_link grouter gro 100.64.0.2/10 prov pi 100.64.0.1/10
        lab_link prov po 11.0.3.1/24 inet i3 11.0.3.254/24
        ip -n "$LAB-grouter" route add default via 100.64.0.1
        ip -n "$LAB-prov" route add default via 11.0.3.254
        lab_router prov pi po
    else
        lab_link grouter gro 11.0.3.1/24 inet i3 11.0.3.254/24
        ip -n "$LAB-grouter" route add default via 11.0.3.254
    fi
    lab_router grouter gri gro $guest_nat
    local around= v6=
    if [ -n "$ipv6" ]; then
        HOST_IP6=2001:db8:a::2 GUEST_IP6=2001:db8:b::2
        in_ns "$LAB-inet" sysctl -qw net.ipv6.conf.all.forwarding=1
        lab_home_ipv6 home h router ri ro i1 2001:db8:a 2001:db8:ff01
        lab_home_ipv6 ghome gh grouter gri gro i3 2001:db8:b 2001:db8:ff03
        v6="; IPv6 host $HOST_IP6, guest $GUEST_IP6, behind stateful filters"
    fi
    lab_stun inet
    [ -n "$provider" ] && around=", then a provider's NAT"
    note "host $HOST_IP behind a ${host_nat:-plain} masquerade, $HOST_OUTSIDE outside; guest $GUEST_IP behind a ${guest_nat:-plain} masquerade$around, $GUEST_OUTSIDE outside$v6; STUN at $STUN_1 and $STUN_2"
}

# One home with both players behind its router, as in one house (or on one provider's
# shared NAT): the router's switch (a bridge) joins their two cables, and it masquerades
# what leaves for the internet. Linux's masquerade sends nothing addressed to the router's
# own outside address back in (no hairpin), as most home routers do not:
#   home (198.51.100.2), house (198.51.100.3) - router (198.51.100.1; 11.0.1.1) - inet (STUN)
lab_one_router() {
    HOST_IP=198.51.100.2 HOST_OUTSIDE=11.0.1.1 GUEST_IP=198.51.100.3
    lab_namespace home house router inet
    ip -n "$LAB-router" link add "$LAB-br" type bridge
    ip -n "$LAB-router" addr add 198.51.100.1/24 dev "$LAB-br"
    ip -n "$LAB-router" link set "$LAB-br" up
    # Frames across the switch are not the router's to filter, as in a home router.
    in_ns "$LAB-router" sysctl -qw net.bridge.bridge-nf-call-iptables=0 2>/dev/null
    local ns end ip
    for ns in home house; do
        [ "$ns" = home ] && end=h ip=$HOST_IP || end=g ip=$GUEST_IP
        ip link add "$LAB-$end" netns "$LAB-$ns" type veth peer name "$LAB-r$end" netns "$LAB-router" ||
            fail "cannot link $ns to the router"
        ip -n "$LAB-$ns" addr add "$ip/24" dev "$LAB-$end"
        ip -n "$LAB-$ns" link set "$LAB-$end" up
        ip -n "$LAB-router" link set "$LAB-r$end" master "$LAB-br" up
        ip -n "$LAB-$ns" route add default via 198.51.100.1
    done
    lab_link router ro 11.0.1.1/24 inet i1 11.0.1.254/24
    ip -n "$LAB-router" route add default via 11.0.1.254
    lab_router router br ro
    lab_stun inet
    note "host $HOST_IP and guest $GUEST_IP behind one plain masquerade, $HOST_OUTSIDE outside; STUN at $STUN_1 and $STUN_2"
}

# lab_probe_punch NAME GUEST_OPTIONS HOST_OPTIONS : nat_probe.py's punch between the two
# homes of lab_two_homes, the guest's started first; what each printed lands in
# $LAB_DIR/NAME/guest.out and host.out.
lab_probe_punch() {
    local d=$LAB_DIR/$1 g
    mkdir "$d"
    # shellcheck disable=SC2086 # the options are lists of words
    in_ns "$LAB-ghome" $NAT_PROBE punch --me guest --peer host --dir "$d" $2 >"$d/guest.out" 2>&1 &
    g=$!
    # shellcheck disable=SC2086
    in_ns "$LAB-home" $NAT_PROBE punch --me host --peer guest --dir "$d" $3 >"$d/host.out" 2>&1
    wait "$g"
}

# Self-checks of lab_two_homes, for a test to run before it counts on the lab.
# With ipv6: each home's filter drops what the other home sends it unasked, and two homes
# that send to each other at once (a punch) hear each other both ways.
lab_check_ipv6_filters() {
    local d=$LAB_DIR
    lab_probe_punch unasked "--address [$GUEST_IP6]:40001 --port 40001 --listen-only --for 1.5" \
        "--address [$HOST_IP6]:40000 --port 40000 --for 1.5"
    grep -q "^heard nothing" "$d/unasked/guest.out" ||
        fail "lab: the guest's IPv6 filter let in the host's packets unasked: $(cat "$d/unasked/guest.out")"
    lab_probe_punch punched "--address [$GUEST_IP6]:40003 --port 40003" "--address [$HOST_IP6]:40002 --port 40002"
    grep -q "^peer heard me" "$d/punched/guest.out" && grep -q "^peer heard me" "$d/punched/host.out" ||
        fail "lab: an IPv6 punch between the homes did not get through both ways: guest: $(cat "$d/punched/guest.out"); host: $(cat "$d/punched/host.out")"
    note "lab: IPv6 from the host unasked is dropped at the guest's filter; a punch gets through both ways"
}

# With symmetric: the two STUN servers see each home from one socket at two outside ports.
lab_check_symmetric() {
    local ns seen
    for ns in home ghome; do
        seen=$(in_ns "$LAB-$ns" $NAT_PROBE stun "$STUN_1" "$STUN_2" | awk '{ print $2 }')
        [ "$(grep -Ecx '[0-9.]+:[0-9]+' <<<"$seen")" = 2 ] && [ "$(sort -u <<<"$seen" | grep -c .)" = 2 ] ||
            fail "lab: the $ns's router is not symmetric: the STUN servers saw $(tr '\n' ' ' <<<"$seen")"
    done
    note "lab: both routers give each destination a port of their own"
}
