// What the game's port adds to each datagram: a guest's ENet and a host's ENet, both on
// loopback in this one process, pass a small reliable message back and forth, first
// straight to each other, then each behind a gate of its own (the guest reaching the host's
// port over ::1 where the system has it, else over 127.0.0.1). Everything is serviced
// without waiting, in one thread, so the time is the sockets' and the gates' work. The
// process's processor time is measured beside the wall clock: on a busy machine the wall
// clock also counts what else ran.
#include "gate.h"

#include <enet/enet.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Host {
    ENetHost *const host;
    ENetPeer *peer = nullptr;
    int received = 0;

    Host()
        : host([] {
              ENetAddress address;
              address.host = htonl(INADDR_LOOPBACK);
              address.port = 0;
              return enet_host_create(&address, 2, 1, 0, 0);
          }())
    {
        if (!host) {
            std::fprintf(stderr, "no ENet host on 127.0.0.1\n");
            std::exit(1);
        }
    }
    ~Host() { enet_host_destroy(host); }

    LoopbackAddress address() const
    {
        ENetAddress bound;
        enet_socket_get_address(host->socket, &bound);
        return LoopbackAddress{ntohl(bound.host), bound.port};
    }
    void service()
    {
        ENetEvent event;
        while (enet_host_service(host, &event, 0) > 0) {
            if (event.type == ENET_EVENT_TYPE_CONNECT)
                peer = event.peer;
            if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                ++received;
                enet_packet_destroy(event.packet);
            }
        }
    }
    void send()
    {
        static const uint8_t message[8] = {};
        enet_peer_send(peer, 0, enet_packet_create(message, sizeof message, ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(host);
    }
};

bool ipv6_loopback()
{
    const int fd = socket(AF_INET6, SOCK_DGRAM, 0);
    sockaddr_in6 address = {};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    const bool bound = fd >= 0 && bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    close(fd);
    return bound;
}

double processor_seconds()
{
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Run {
    double seconds = 0;
    double processor = 0;   // seconds of this process's processor time
    long datagrams = 0;   // that crossed a gate's port, inwards (each crosses one)
};

// The guest connects, then sends a message and waits for the host's answer, round_trips
// times. pump services the gates, if any, and counts what crossed them.
Run round_trips(Host &host, Host &guest, const ENetAddress &connect_to, int round_trips,
                const std::function<void()> &pump)
{
    const auto serve = [&] {
        pump();
        host.service();
        guest.service();
    };
    enet_host_connect(guest.host, &connect_to, 1, 0);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!host.peer || !guest.peer) {
        serve();
        if (std::chrono::steady_clock::now() > give_up) {
            std::fprintf(stderr, "the guest could not connect\n");
            std::exit(1);
        }
    }
    const auto start = std::chrono::steady_clock::now();
    const double processor_start = processor_seconds();
    for (int i = 0; i < round_trips; ++i) {
        guest.send();
        while (host.received == i)
            serve();
        host.send();
        while (guest.received == i)
            serve();
    }
    Run run;
    run.processor = processor_seconds() - processor_start;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return run;
}

Run direct(int count)
{
    Host host, guest;
    ENetAddress to;
    to.host = htonl(INADDR_LOOPBACK);
    to.port = host.address().port;
    return round_trips(host, guest, to, count, [] {});
}

Run through_gates(int count, bool over_ipv6)
{
    Host host, guest;
    Gate host_gate(0, 4), guest_gate(0, 4);
    host_gate.behind(host.address());
    guest_gate.behind(guest.address());
    Endpoint host_port;
    Ipv6Bytes loopback{};
    loopback[15] = 1;
    host_port.ip = over_ipv6 ? IpAddress::ipv6(loopback) : IpAddress::ipv4(INADDR_LOOPBACK);
    host_port.port = static_cast<uint16_t>(host_gate.port());
    LoopbackAddress alias;
    if (!guest_gate.alias_for(host_port, alias, enet_time_get())) {
        std::fprintf(stderr, "no alias for the host's port\n");
        std::exit(1);
    }
    ENetAddress to;
    to.host = htonl(alias.ip);
    to.port = alias.port;
    long datagrams = 0;
    const Gate::Hear admit = [&](const Endpoint &, const uint8_t *, std::size_t) {
        ++datagrams;
        return DATAGRAM_ADMITTED;
    };
    const Gate::Hear known = [&](const Endpoint &, const uint8_t *, std::size_t) {
        ++datagrams;
        return DATAGRAM_TO_ENET;
    };
    Run run = round_trips(host, guest, to, count, [&] {
        host_gate.pump(admit, enet_time_get());
        guest_gate.pump(known, enet_time_get());
    });
    run.datagrams = datagrams;
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    int count = 5000, rounds = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--round-trips") == 0)
            count = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, std::atoi(argv[i + 1]));
    }
    if (enet_initialize() != 0) {
        std::fprintf(stderr, "ENet could not be initialised\n");
        return 1;
    }
    const bool over_ipv6 = ipv6_loopback();
    std::vector<double> straight, gated, added, added_processor;
    for (int round = 0; round < rounds; ++round) {
        const Run a = direct(count);
        const Run b = through_gates(count, over_ipv6);
        straight.push_back(a.seconds * 1e6 / count);
        gated.push_back(b.seconds * 1e6 / count);
        added.push_back((b.seconds - a.seconds) * 1e6 / static_cast<double>(b.datagrams));
        added_processor.push_back((b.processor - a.processor) * 1e6 / static_cast<double>(b.datagrams));
        std::printf("round %d: %d round trips, %ld datagrams through the gates\n", round + 1, count,
                    b.datagrams);
    }
    std::printf("round trip, ENet to ENet directly:     %8.1f us (median of %d rounds)\n",
                median(straight), rounds);
    std::printf("round trip, through two gates (%s): %8.1f us\n", over_ipv6 ? "::1" : "127.0.0.1",
                median(gated));
    std::printf("added per datagram:                     %8.1f us (processor time: %.1f us)\n",
                median(added), median(added_processor));
    enet_deinitialize();
    return 0;
}
