// The game's port with ENet behind it: the table of aliases as plain data, what the gate
// lets through to ENet and back out, and real ENet connections through it over loopback.
#include "link_helpers.h"

#include "constants.h"
#include "gate.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <set>
#include <string>

namespace {

Endpoint v4(uint32_t ip, uint16_t port)
{
    return Endpoint{IpAddress::ipv4(ip), port};
}

Endpoint v6(uint8_t last, uint16_t port)
{
    Ipv6Bytes bytes = {0x20, 0x01, 0x0d, 0xb8};
    bytes[15] = last;
    return Endpoint{IpAddress::ipv6(bytes), port};
}

Endpoint ipv6_loopback(uint16_t port)
{
    Ipv6Bytes bytes{};
    bytes[15] = 1;
    return Endpoint{IpAddress::ipv6(bytes), port};
}

// An alias ENet may be given: on loopback, never ENet's own 127.0.0.1, never an address
// ending in 0 or 255.
bool fit_alias_ip(uint32_t ip)
{
    return (ip >> 16) == 0x7f00 && ip != INADDR_LOOPBACK && (ip & 0xff) != 0 && (ip & 0xff) != 255;
}

TEST(AliasTable, EndpointsInAndOut)
{
    AliasTable table(8);
    const Endpoint home_a = v4(0x0b000001, 4978), home_b = v4(0x0b000001, 5000);
    const Endpoint other = v4(0x0c000001, 4978), phone = v6(0x10, 4978), phone_b = v6(0x10, 6000);
    const struct {
        Endpoint remote;
        int shares_with;   // the row whose alias address this one's is, or -1: its own
    } rows[] = {{home_a, -1}, {other, -1}, {phone, -1}, {home_b, 0}, {phone_b, 2}};
    std::vector<int> slots;
    std::set<uint32_t> own_ips;
    for (const auto &row : rows) {
        const int slot = table.add(row.remote, 7);
        ASSERT_GE(slot, 0);
        table.set_port(slot, static_cast<uint16_t>(40000 + slots.size()));
        const uint32_t ip = table.alias(slot).ip;
        EXPECT_TRUE(fit_alias_ip(ip)) << std::hex << ip;
        if (row.shares_with < 0) {
            EXPECT_TRUE(own_ips.insert(ip).second) << "two remote addresses on one alias address";
        } else {
            EXPECT_EQ(ip, table.alias(slots[row.shares_with]).ip);
        }
        slots.push_back(slot);
    }
    EXPECT_EQ(table.size(), 5u);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        EXPECT_EQ(table.find(rows[i].remote), slots[i]);
        EXPECT_EQ(table.find(table.alias(slots[i])), slots[i]);
        EXPECT_EQ(table.endpoint(slots[i]), rows[i].remote);
        EXPECT_EQ(table.last_used(slots[i]), 7u);
    }
    // Told again, an endpoint keeps its slot.
    EXPECT_EQ(table.add(phone, 9), slots[2]);
    EXPECT_EQ(table.size(), 5u);
    // An IPv4 sender seen through a dual-stack socket is the same endpoint.
    const Ipv6Bytes mapped = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 11, 0, 0, 1};
    EXPECT_EQ(table.find(Endpoint{IpAddress::ipv6(mapped), 4978}), slots[0]);

    const LoopbackAddress gone = table.alias(slots[1]);
    table.remove(slots[1]);
    EXPECT_EQ(table.find(other), -1);
    EXPECT_EQ(table.find(gone), -1);
    EXPECT_EQ(table.find(home_a), slots[0]);
    EXPECT_EQ(table.size(), 4u);
    EXPECT_EQ(table.find(LoopbackAddress{table.alias(slots[0]).ip, 1}), -1) << "an alias is its port too";
}

TEST(AliasTable, ACapAndAliasAddressesFreedForOthers)
{
    AliasTable table(3);
    const int first = table.add(v4(0x0b000001, 1), 0);
    const int second = table.add(v4(0x0b000001, 2), 0);
    const int third = table.add(v6(1, 1), 0);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    ASSERT_GE(third, 0);
    EXPECT_EQ(table.add(v6(2, 1), 0), -1) << "past the cap";
    const uint32_t shared_ip = table.alias(first).ip;

    // While one endpoint of the address is left, its alias address stays its own.
    table.remove(first);
    const int newcomer = table.add(v4(0x0c000001, 1), 0);
    ASSERT_GE(newcomer, 0) << "a removed slot makes room";
    EXPECT_NE(table.alias(newcomer).ip, shared_ip);
    EXPECT_EQ(table.add(v6(2, 1), 0), -1);

    // Once none is, another address may have it.
    table.remove(second);
    const int later = table.add(v6(2, 1), 0);
    ASSERT_GE(later, 0);
    EXPECT_EQ(table.alias(later).ip, shared_ip);
}

// Addresses for hundreds of senders: each its own, across 127.0.0.255 and 127.0.1.0.
TEST(AliasTable, ManyAddressesEachItsOwnAlias)
{
    const std::size_t most = 600;
    AliasTable table(most);
    std::set<uint32_t> ips;
    for (uint32_t i = 0; i < most; ++i) {
        const int slot = table.add(v4(0x0b000000 + i, 4978), 0);
        ASSERT_GE(slot, 0) << i;
        const uint32_t ip = table.alias(slot).ip;
        EXPECT_TRUE(fit_alias_ip(ip)) << std::hex << ip;
        EXPECT_TRUE(ips.insert(ip).second) << std::hex << ip;
    }
    EXPECT_EQ(table.add(v4(0x0c000000, 4978), 0), -1);
}

// A UDP socket of the test's on loopback, of either family, never blocking.
class Udp {
public:
    explicit Udp(int family = AF_INET) : fd(socket(family, SOCK_DGRAM | SOCK_NONBLOCK, 0))
    {
        sockaddr_storage address = {};
        socklen_t length = 0;
        if (family == AF_INET6) {
            auto *const six = reinterpret_cast<sockaddr_in6 *>(&address);
            six->sin6_family = AF_INET6;
            six->sin6_addr = in6addr_loopback;
            length = sizeof *six;
        } else {
            auto *const four = reinterpret_cast<sockaddr_in *>(&address);
            four->sin_family = AF_INET;
            four->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            length = sizeof *four;
        }
        bound = fd >= 0 && bind(fd, reinterpret_cast<sockaddr *>(&address), length) == 0 &&
                getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0;
        port = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6 *>(&address)->sin6_port
                                        : reinterpret_cast<sockaddr_in *>(&address)->sin_port);
    }
    ~Udp() { close(fd); }

    void send_to(uint32_t ip, uint16_t to_port, const std::string &data) const
    {
        sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_port = htons(to_port);
        to.sin_addr.s_addr = htonl(ip);
        sendto(fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
    }
    // A datagram waiting, and its sender's IPv4 address and port.
    bool take(std::string &data, uint32_t &from_ip, uint16_t &from_port) const
    {
        char buffer[4096];
        sockaddr_in from = {};
        socklen_t length = sizeof from;
        const ssize_t size = recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &length);
        if (size < 0)
            return false;
        data.assign(buffer, static_cast<std::size_t>(size));
        from_ip = ntohl(from.sin_addr.s_addr);
        from_port = ntohs(from.sin_port);
        return true;
    }

    const int fd;
    bool bound = false;
    uint16_t port = 0;
};

// The next datagram at a socket while the gate is pumped; "" when none came in time.
std::string next_at(const Udp &at, Gate &gate, const Gate::Hear &hear, uint32_t *from_ip = nullptr,
                    uint16_t *from_port = nullptr)
{
    std::string data;
    uint32_t ip = 0;
    uint16_t port = 0;
    within_seconds([&] {
        gate.pump(hear, enet_time_get());
        return at.take(data, ip, port);
    });
    if (from_ip)
        *from_ip = ip;
    if (from_port)
        *from_port = port;
    return data;
}

// The link's verdict, as the first byte of a datagram tells it here.
datagram_verdict by_first_byte(const uint8_t *data, std::size_t size)
{
    if (size > 0 && data[0] == 'A')
        return DATAGRAM_ADMITTED;
    if (size > 0 && data[0] == 'E')
        return DATAGRAM_TO_ENET;
    return DATAGRAM_SWALLOWED;
}

// ENet stood in for by a plain socket, so that the test sees each datagram the gate passes.
class GateFilter : public ::testing::Test {
protected:
    Gate gate{0, 4};
    Udp enet, remote, stranger;
    std::vector<std::string> heard;
    const Gate::Hear hear = [this](const Endpoint &from, const uint8_t *data, std::size_t size) {
        EXPECT_EQ(from, v4(INADDR_LOOPBACK, remote.port));
        heard.emplace_back(reinterpret_cast<const char *>(data), size);
        return by_first_byte(data, size);
    };

    void SetUp() override
    {
        ASSERT_TRUE(enet.bound && remote.bound && stranger.bound);
        gate.behind(LoopbackAddress{INADDR_LOOPBACK, enet.port});
    }
};

// Only what the link admits makes an alias, only an endpoint with an alias reaches ENet,
// and a datagram longer than the gate carries is not even shown to the link. Each dropped
// one is followed by one that passes, which must be the first to arrive.
TEST_F(GateFilter, OnlyWhatTheLinkLetsThroughReachesEnet)
{
    const std::string too_long = "A" + std::string(GATE_DATAGRAM_MOST, 'x');
    for (const char *data : {"S swallowed", "E no alias yet", too_long.c_str(), "E still none",
                                    "A admitted", "E has an alias"})
        remote.send_to(INADDR_LOOPBACK, static_cast<uint16_t>(gate.port()), data);
    uint32_t alias_ip = 0;
    uint16_t alias_port = 0;
    EXPECT_EQ(next_at(enet, gate, hear, &alias_ip, &alias_port), "A admitted");
    EXPECT_EQ(next_at(enet, gate, hear), "E has an alias");
    EXPECT_EQ(heard, (std::vector<std::string>{"S swallowed", "E no alias yet", "E still none",
                                               "A admitted", "E has an alias"}));
    EXPECT_TRUE(fit_alias_ip(alias_ip)) << std::hex << alias_ip;
    Endpoint behind;
    ASSERT_TRUE(gate.endpoint_of(LoopbackAddress{alias_ip, alias_port}, behind));
    EXPECT_EQ(behind, v4(INADDR_LOOPBACK, remote.port));
}

// What ENet sends to an alias leaves the game's port for the endpoint; what anyone else
// sends to the alias goes nowhere.
TEST_F(GateFilter, OnlyEnetSpeaksThroughAnAlias)
{
    LoopbackAddress alias;
    ASSERT_TRUE(gate.alias_for(v4(INADDR_LOOPBACK, remote.port), alias, enet_time_get()));
    stranger.send_to(alias.ip, alias.port, "from a stranger");
    enet.send_to(alias.ip, alias.port, "from ENet");
    uint32_t from_ip = 0;
    uint16_t from_port = 0;
    EXPECT_EQ(next_at(remote, gate, hear, &from_ip, &from_port), "from ENet");
    EXPECT_EQ(from_port, gate.port()) << "it left by the game's port";
    std::string more;
    EXPECT_FALSE(remote.take(more, from_ip, from_port)) << more;
}

TEST(Gate, APortInUseCannotBeUsed)
{
    Udp held;
    Gate first(0, 1);
    for (const int port : {static_cast<int>(held.port), first.port()}) {
        try {
            Gate second(port, 1);
            ADD_FAILURE() << "port " << port << " taken twice";
        } catch (const init_error &error) {
            EXPECT_EQ(error.first, "Error hosting a network game.\n\n");
            EXPECT_EQ(error.second, "UDP port " + std::to_string(port) + " cannot be used");
        }
    }
}

// A flood from one socket is read a bounded number at a time: the link's thread goes back
// to ENet between pumps, and the next pumps read on.
TEST(Gate, AFloodIsReadInBoundedPumps)
{
    Gate gate(0, 4);
    Udp sender;
    const int flood = 10000, burst = 300;   // a burst fits in the port's buffer
    int heard = 0, pumps_at_bound = 0;
    const Gate::Hear hear = [&](const Endpoint &, const uint8_t *, std::size_t) {
        ++heard;
        return DATAGRAM_SWALLOWED;
    };
    for (int sent = 0; sent < flood;) {
        for (int i = 0; i < burst && sent < flood; ++i, ++sent)
            sender.send_to(INADDR_LOOPBACK, static_cast<uint16_t>(gate.port()), "flood");
        within_seconds([&] {
            const int before = heard;
            gate.pump(hear, 0);
            EXPECT_LE(heard - before, GATE_PUMP_MOST);
            pumps_at_bound += heard - before == GATE_PUMP_MOST;
            return heard == sent;
        });
        ASSERT_EQ(heard, sent);
    }
    EXPECT_GT(pumps_at_bound, 0) << "no burst waited for a second pump";
}

// ENet on loopback, as the link makes it.
struct EnetSide {
    ENetHost *const host;
    ENetPeer *peer = nullptr;   // the other side, once connected
    std::string received;

    EnetSide()
        : host([] {
              ENetAddress address;
              address.host = htonl(INADDR_LOOPBACK);
              address.port = 0;
              return enet_host_create(&address, 4, 1, 0, 0);
          }())
    {
    }
    ~EnetSide() { enet_host_destroy(host); }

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
                received.assign(reinterpret_cast<const char *>(event.packet->data), event.packet->dataLength);
                enet_packet_destroy(event.packet);
            }
        }
    }
    void send(const std::string &data)
    {
        enet_peer_send(peer, 0, enet_packet_create(data.data(), data.size(), ENET_PACKET_FLAG_RELIABLE));
    }
    // Whether a peer of this host is still at the alias.
    bool uses(const LoopbackAddress &alias) const
    {
        for (std::size_t i = 0; i < host->peerCount; ++i) {
            const ENetPeer &p = host->peers[i];
            if (p.state != ENET_PEER_STATE_DISCONNECTED && ntohl(p.address.host) == alias.ip &&
                p.address.port == alias.port)
                return true;
        }
        return false;
    }
};

datagram_verdict admit_all(const Endpoint &, const uint8_t *, std::size_t)
{
    return DATAGRAM_ADMITTED;
}

datagram_verdict known_only(const Endpoint &, const uint8_t *, std::size_t)
{
    return DATAGRAM_TO_ENET;
}

class GateWithEnet : public ::testing::Test {
protected:
    NetLibrary library;
    Gate host_gate{0, 4};
    EnetSide host, guest;

    void SetUp() override
    {
        ASSERT_TRUE(host.host && guest.host);
        host_gate.behind(host.address());
    }

    // The guest connects to connect_to, a packet goes each way, and the host's ENet knows
    // the guest by an alias whose endpoint is the one the host's port saw.
    void play(const ENetAddress &connect_to, Gate *guest_gate, const Endpoint &guest_seen)
    {
        ASSERT_TRUE(enet_host_connect(guest.host, &connect_to, 1, 0));
        const auto serve = [&](const std::function<bool()> &done) {
            return within_seconds([&] {
                host_gate.pump(admit_all, enet_time_get());
                if (guest_gate)
                    guest_gate->pump(known_only, enet_time_get());
                host.service();
                guest.service();
                return done();
            });
        };
        ASSERT_TRUE(serve([&] { return host.peer && guest.peer; }));
        guest.send("ping");
        host.send("pong");
        ASSERT_TRUE(serve([&] { return host.received == "ping" && guest.received == "pong"; }));
        alias = LoopbackAddress{ntohl(host.peer->address.host), host.peer->address.port};
        EXPECT_TRUE(fit_alias_ip(alias.ip)) << std::hex << alias.ip;
        Endpoint seen;
        ASSERT_TRUE(host_gate.endpoint_of(alias, seen));
        EXPECT_EQ(seen, guest_seen);
    }

    LoopbackAddress alias;
};

TEST_F(GateWithEnet, APlainGuestOverIpv4)
{
    ENetAddress port;
    port.host = htonl(INADDR_LOOPBACK);
    port.port = static_cast<enet_uint16>(host_gate.port());
    play(port, nullptr, v4(INADDR_LOOPBACK, guest.address().port));
}

TEST_F(GateWithEnet, AGuestBehindItsOwnGateOverIpv6)
{
    if (!has_ipv6_loopback())
        GTEST_SKIP() << "this system has no ::1";
    ASSERT_TRUE(host_gate.dual_stack());
    Gate guest_gate(0, 1);
    guest_gate.behind(guest.address());
    LoopbackAddress host_alias;
    ASSERT_TRUE(guest_gate.alias_for(ipv6_loopback(static_cast<uint16_t>(host_gate.port())), host_alias,
                                     enet_time_get()));
    ENetAddress connect_to;
    connect_to.host = htonl(host_alias.ip);
    connect_to.port = host_alias.port;
    play(connect_to, &guest_gate, ipv6_loopback(static_cast<uint16_t>(guest_gate.port())));
}

// An alias lives while ENet's peer does, and a while after anything last crossed it.
TEST_F(GateWithEnet, AnAliasIsForgottenOnceItsPeerIsGoneAndIdle)
{
    ENetAddress port;
    port.host = htonl(INADDR_LOOPBACK);
    port.port = static_cast<enet_uint16>(host_gate.port());
    play(port, nullptr, v4(INADDR_LOOPBACK, guest.address().port));
    const auto in_use = [&](const LoopbackAddress &a) { return host.uses(a); };
    const uint32_t now = enet_time_get();
    const uint32_t idle_ms = 60000;
    Endpoint seen;
    host_gate.forget_unused(in_use, now + 10 * idle_ms, idle_ms);
    EXPECT_TRUE(host_gate.endpoint_of(alias, seen)) << "forgotten while its peer is there";
    enet_peer_reset(host.peer);
    host_gate.forget_unused(in_use, now, idle_ms);
    EXPECT_TRUE(host_gate.endpoint_of(alias, seen)) << "forgotten while it was carrying";
    host_gate.forget_unused(in_use, now + idle_ms, idle_ms);
    EXPECT_FALSE(host_gate.endpoint_of(alias, seen));
}

} // namespace
