#!/usr/bin/env python3
"""A home router that answers a UPnP search and then never finishes its answer: run in the
router's network namespace, on the home network's side at ADDRESS. A search (SSDP M-SEARCH
to 239.255.255.250:1900) is told of a gateway whose description lies at ADDRESS; whoever
asks for the description gets the start of an HTTP answer and then one header line a
second, so the asker waits for ever. It writes "ready" to standard output once it listens,
"searched" at each search and "asked" at each request for the description, and ends by
itself after LIFETIME seconds.

    stalling_router.py ADDRESS LIFETIME
"""
import select
import socket
import struct
import sys
import time

GATEWAY = "urn:schemas-upnp-org:device:InternetGatewayDevice:1"


def say(word):
    print(word, flush=True)


def main():
    address, lifetime = sys.argv[1], float(sys.argv[2])
    end = time.monotonic() + lifetime

    web = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    web.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    web.bind((address, 0))
    web.listen(4)
    location = "http://%s:%d/rootDesc.xml" % (address, web.getsockname()[1])

    search = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    search.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    search.bind(("", 1900))
    search.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP,
                      struct.pack("4s4s", socket.inet_aton("239.255.255.250"),
                                  socket.inet_aton(address)))
    answer = ("HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=120\r\nEXT:\r\n"
              "LOCATION: %s\r\nSERVER: Linux UPnP/1.1 stalling/1\r\nST: %s\r\n"
              "USN: uuid:5e4f3c2b-1a09-4876-9543-210fedcba987::%s\r\n\r\n"
              % (location, GATEWAY, GATEWAY)).encode()
    say("ready")

    askers = []
    while time.monotonic() < end:
        readable, _, _ = select.select([search, web] + askers, [], [], 1.0)
        for s in readable:
            if s is search:
                data, sender = search.recvfrom(2048)
                if data.startswith(b"M-SEARCH"):
                    say("searched")
                    search.sendto(answer, sender)
            elif s is web:
                asker, _ = web.accept()
                askers.append(asker)
                say("asked")
                asker.sendall(b"HTTP/1.1 200 OK\r\n")
            elif not s.recv(2048):
                askers.remove(s)
                s.close()
        # One more line of headers a second: the answer goes on, and never ends.
        for asker in list(askers):
            try:
                asker.sendall(b"X-Still-Thinking: yes\r\n")
            except OSError:
                askers.remove(asker)
                asker.close()


if __name__ == "__main__":
    main()
