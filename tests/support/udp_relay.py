#!/usr/bin/env python3
"""A bad internet link between two games on this machine, in user space: UDP datagrams
sent to 127.0.0.1:LISTEN go on to 127.0.0.1:TARGET and the answers come back, each held
for DELAY ms give or take JITTER ms (so that they overtake each other), and DROP percent
of them lost, in either direction. It writes "ready" to standard output once it listens,
counts what it did on standard error when it ends, and ends by itself after LIFETIME
seconds.

    udp_relay.py LISTEN TARGET DELAY JITTER DROP LIFETIME [SEED]
"""
import heapq
import random
import select
import socket
import sys
import time


def main():
    listen, target, delay, jitter, drop, lifetime = (float(a) for a in sys.argv[1:7])
    dice = random.Random(int(sys.argv[7]) if len(sys.argv) > 7 else 1)
    # The guest's side: the guest sends here. The host's side: the relay's own socket
    # towards the host, so that the host sees one peer whatever the guest's port.
    near = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    near.bind(("127.0.0.1", int(listen)))
    far = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    far.bind(("127.0.0.1", 0))
    host = ("127.0.0.1", int(target))
    guest = None
    held = []   # (due, order, socket, data, address)
    order = 0
    counts = {"relayed": 0, "dropped": 0}
    print("ready", flush=True)
    end = time.monotonic() + lifetime
    while time.monotonic() < end:
        now = time.monotonic()
        while held and held[0][0] <= now:
            _, _, out, data, address = heapq.heappop(held)
            out.sendto(data, address)
            counts["relayed"] += 1
        wait = min(held[0][0] - now, 0.05) if held else 0.05
        readable, _, _ = select.select([near, far], [], [], max(wait, 0))
        for sock in readable:
            data, sender = sock.recvfrom(65536)
            if sock is near:
                guest = sender
                out, address = far, host
            elif guest is None:
                continue
            else:
                out, address = near, guest
            if dice.random() * 100 < drop:
                counts["dropped"] += 1
                continue
            due = time.monotonic() + (delay + dice.uniform(-jitter, jitter)) / 1000
            order += 1
            heapq.heappush(held, (due, order, out, data, address))
    print("relayed %(relayed)d dropped %(dropped)d" % counts, file=sys.stderr)


if __name__ == "__main__":
    main()
