#!/usr/bin/env python3
"""What a home router does to a game's UDP socket, seen from inside the home: run in a home's
network namespace of the NAT lab (tests/e2e/nat_lab.sh).

    nat_probe.py stun [--port P] [--ttl N] SERVER[:PORT]...
        From one socket, a STUN Binding request to each server in turn; one line each,
        "SERVER IP:PORT" (the outside address that server saw) or "SERVER no answer".

    nat_probe.py punch --me NAME --peer NAME --dir DIR (--stun SERVER[:PORT] | --address ADDR:PORT) [options]
        Learns its outside address by STUN, or is told it with --address (an IPv6 home's
        own address, which no router translates), and writes it to DIR/NAME; waits for
        DIR/PEER, then sends to the peer's address, 10 packets a second, and listens.
        Prints "heard PEER after T s" (T from its own first packet) or "heard nothing",
        and "peer heard me" once the peer's packets say so. Every packet from elsewhere is
        printed too ("stray ADDR"). Options:
          --delay S         wait S more seconds after the peer's address is known
          --low-ttl N       the first --low-count packets (3 by default) at TTL N
          --hold-ttl N      until the peer is heard, every packet at TTL N, one each
                            --hold-every seconds (0.2): the answer at full TTL only follows
                            what was heard
          --for S           how long to go on (5 s)
          --listen-only     send nothing: whether the peer's packets come in unasked

Addresses are IPv4 (11.0.2.1:3478) or IPv6 ([2001:db8:a::2]:40000); the socket is of the
family of the address it sends to.
"""
import argparse
import os
import secrets
import select
import socket
import struct
import sys
import time

COOKIE = 0x2112A442


def server_address(text, default_port=3478):
    """(ip, port) from "a.b.c.d[:port]" or "[v6][:port]", the IPv6 address in its shortest form."""
    if text.startswith("["):
        host, _, port = text[1:].partition("]")
        port = port.lstrip(":")
        host = socket.inet_ntop(socket.AF_INET6, socket.inet_pton(socket.AF_INET6, host))
    else:
        host, _, port = text.partition(":")
    return (host, int(port) if port else default_port)


def family_of(address):
    return socket.AF_INET6 if ":" in address[0] else socket.AF_INET


def address_text(address):
    return ("[%s]:%d" if family_of(address) == socket.AF_INET6 else "%s:%d") % address[:2]


def set_ttl(sock, ttl):
    if sock.family == socket.AF_INET6:
        sock.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_UNICAST_HOPS, ttl)
    else:
        sock.setsockopt(socket.IPPROTO_IP, socket.IP_TTL, ttl)


def stun_request():
    tid = secrets.token_bytes(12)
    return tid, struct.pack("!HHI", 0x0001, 0, COOKIE) + tid


def mapped_address(answer, tid):
    """The XOR-MAPPED-ADDRESS of a Binding success answer to tid, as (ip, port), or None."""
    if len(answer) < 20:
        return None
    kind, length, cookie = struct.unpack("!HHI", answer[:8])
    if kind != 0x0101 or cookie != COOKIE or answer[8:20] != tid:
        return None
    at = 20
    while at + 4 <= 20 + length:
        attr, size = struct.unpack("!HH", answer[at:at + 4])
        value = answer[at + 4:at + 4 + size]
        if attr == 0x0020 and size >= 8 and value[1] == 1:
            port = struct.unpack("!H", value[2:4])[0] ^ (COOKIE >> 16)
            ip = struct.unpack("!I", value[4:8])[0] ^ COOKIE
            return socket.inet_ntoa(struct.pack("!I", ip)), port
        at += 4 + (size + 3) // 4 * 4
    return None


def ask_stun(sock, server, ttl=None, tries=5, wait=0.3):
    """The outside address the server sees, asking up to `tries` times, or None."""
    if ttl is not None:
        set_ttl(sock, ttl)
    tid, request = stun_request()
    try:
        for _ in range(tries):
            sock.sendto(request, server)
            end = time.monotonic() + wait
            while (left := end - time.monotonic()) > 0:
                if not select.select([sock], [], [], left)[0]:
                    break
                answer, source = sock.recvfrom(2048)
                found = mapped_address(answer, tid) if source == server else None
                if found:
                    return found
        return None
    finally:
        if ttl is not None:
            set_ttl(sock, 64)


def bound_socket(port, family=socket.AF_INET):
    sock = socket.socket(family, socket.SOCK_DGRAM)
    sock.bind(("::" if family == socket.AF_INET6 else "0.0.0.0", port))
    return sock


def stun(args):
    sock = bound_socket(args.port)
    for text in args.servers:
        found = ask_stun(sock, server_address(text), args.ttl)
        print(text, "%s:%d" % found if found else "no answer", flush=True)


def wait_for_file(path, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if os.path.exists(path):
            with open(path) as f:
                text = f.read().strip()
            if text:
                return text
        time.sleep(0.02)
    sys.exit("no address from the peer in %s" % path)


def punch(args):
    if args.address:
        outside = server_address(args.address, 0)
        sock = bound_socket(args.port, family_of(outside))
    else:
        sock = bound_socket(args.port)
        outside = ask_stun(sock, server_address(args.stun))
        if not outside:
            sys.exit("the STUN server did not answer")
    print("outside " + address_text(outside), flush=True)
    with open(os.path.join(args.dir, args.me + ".tmp"), "w") as f:
        f.write(address_text(outside) + "\n")
    os.rename(os.path.join(args.dir, args.me + ".tmp"), os.path.join(args.dir, args.me))
    peer = server_address(wait_for_file(os.path.join(args.dir, args.peer), 30), 0)
    time.sleep(args.delay)

    start = time.monotonic()
    heard_at = None
    peer_heard = False
    sent = 0
    end = start + args.seconds
    # A side that only listens waits in select until the end.
    next_send = end if args.listen_only else start
    while time.monotonic() < end and not (heard_at is not None and peer_heard):
        now = time.monotonic()
        if now >= next_send and not args.listen_only:
            if heard_at is None and args.hold_ttl:
                ttl, every = args.hold_ttl, args.hold_every
            else:
                ttl = args.low_ttl if args.low_ttl and sent < args.low_count else 64
                every = 0.1
            set_ttl(sock, ttl)
            message = "%s %d heard=%d" % (args.me, sent, heard_at is not None)
            sock.sendto(message.encode(), peer)
            sent += 1
            next_send = now + every
        if not select.select([sock], [], [], max(0.0, min(next_send, end) - time.monotonic()))[0]:
            continue
        data, source = sock.recvfrom(2048)
        if source[:2] != peer:
            print("stray %s %r" % (address_text(source), data[:40]), flush=True)
            continue
        if heard_at is None:
            heard_at = time.monotonic() - start
            print("heard %s after %.2f s (%s)" % (args.peer, heard_at, data.decode()), flush=True)
        if data.endswith(b"heard=1") and not peer_heard:
            peer_heard = True
            print("peer heard me after %.2f s" % (time.monotonic() - start), flush=True)
    if heard_at is None:
        print("heard nothing in %.1f s, %d packets sent" % (args.seconds, sent), flush=True)
    # A last few packets that say this side heard, so the peer can tell it too.
    if heard_at is not None and not args.listen_only:
        set_ttl(sock, 64)
        for n in range(5):
            sock.sendto(("%s %d heard=1" % (args.me, sent + n)).encode(), peer)
            time.sleep(0.05)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    commands = parser.add_subparsers(dest="command", required=True)
    s = commands.add_parser("stun")
    s.add_argument("--port", type=int, default=0)
    s.add_argument("--ttl", type=int)
    s.add_argument("servers", nargs="+")
    p = commands.add_parser("punch")
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--me", required=True)
    p.add_argument("--peer", required=True)
    p.add_argument("--dir", required=True)
    where = p.add_mutually_exclusive_group(required=True)
    where.add_argument("--stun")
    where.add_argument("--address")
    p.add_argument("--delay", type=float, default=0)
    p.add_argument("--low-ttl", type=int)
    p.add_argument("--low-count", type=int, default=3)
    p.add_argument("--hold-ttl", type=int)
    p.add_argument("--hold-every", type=float, default=0.2)
    p.add_argument("--for", dest="seconds", type=float, default=5)
    p.add_argument("--listen-only", action="store_true")
    args = parser.parse_args()
    stun(args) if args.command == "stun" else punch(args)


if __name__ == "__main__":
    main()
