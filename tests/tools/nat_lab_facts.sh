#!/usr/bin/env bash
# Measures, in the NAT lab of tests/e2e/nat_lab.sh, what the hole punching of network play
# rests on: what outside address two STUN servers see through each kind of router, whether
# two homes' first packets get through at full TTL or only after some at TTL 2, and how
# many hops a home's packets need to reach the STUN servers. Run as root from the source
# tree: bash tests/tools/nat_lab_facts.sh
set -u
SOURCE_DIR=$(cd "$(dirname "$0")/../.." && pwd)

# in_lab TOPOLOGY COMMAND... : COMMAND in a lab of its own, built and torn down around it.
in_lab() {
    local topology=$1
    shift
    (source "$SOURCE_DIR/tests/e2e/nat_lab.sh" && lab_two_homes $topology >/dev/null && "$@")
}

stun_seen() {
    echo "  host home: $(in_ns "$LAB-home" $NAT_PROBE stun --port 40000 "$STUN_1" "$STUN_2" | tr '\n' ' ')"
    echo "  guest home: $(in_ns "$LAB-ghome" $NAT_PROBE stun --port 40001 "$STUN_1" "$STUN_2" | tr '\n' ' ')"
}

# punch GUEST_OPTIONS HOST_OPTIONS : one punch between the homes, what each side heard.
punch() {
    local d=$LAB_DIR/punch
    lab_probe_punch punch "--stun $STUN_1 --port 40001 $1" "--stun $STUN_1 --port 40000 $2"
    echo "  guest: $(grep -v ^outside "$d/guest.out" | tr '\n' ' ')"
    echo "  host: $(grep -v ^outside "$d/host.out" | tr '\n' ' ')"
}

hops_to_stun() {
    local ns ttl
    for ns in home ghome; do
        for ttl in 1 2 3 4; do
            in_ns "$LAB-$ns" $NAT_PROBE stun --ttl "$ttl" "$STUN_1" | grep -q ' no answer$' || break
        done
        echo "  $ns: TTL $ttl reaches the STUN server"
    done
}

echo "1. Outside addresses seen by the two STUN servers from one socket"
for topology in plain random; do
    echo " $topology masquerade at the host's router:"
    in_lab "$topology" stun_seen
done
echo "2. Punch between single-NAT homes (guest first)"
echo " full TTL, host 0.3 s later:"; in_lab "" punch "" "--delay 0.3"
echo " 3 packets at TTL 2, then full, together:"; in_lab "" punch "--low-ttl 2" "--low-ttl 2"
echo " 3 packets at TTL 2, then full, host 1 s later:"; in_lab "" punch "--low-ttl 2" "--low-ttl 2 --delay 1"
for ttl in 2 3; do
    echo " guest at TTL $ttl until it hears the host, host 2 s later with 3 at TTL 2:"
    in_lab "" punch "--hold-ttl $ttl --for 8" "--low-ttl 2 --delay 2"
done
echo "3. The guest behind a provider's NAT too"
for ttl in 2 3; do
    echo " guest at TTL $ttl until it hears the host, host 2 s later with 3 at TTL 2:"
    in_lab provider punch "--hold-ttl $ttl --for 8" "--low-ttl 2 --delay 2"
done
echo " hops to the STUN server, single NAT:"; in_lab "" hops_to_stun
echo " hops to the STUN server, double NAT:"; in_lab provider hops_to_stun
