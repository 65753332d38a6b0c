// The link tests' shared pieces.
#include "link_helpers.h"

#include "within.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

bool within_seconds(const std::function<bool()> &condition, std::chrono::milliseconds limit)
{
    return within(condition, limit);
}

Message of_type(message_type type)
{
    Message message;
    message.type = type;
    return message;
}

Message numbered(uint16_t number)
{
    Message message = of_type(MSG_MATCH);
    message.choice = CHOICE_BEST_OF_THREE;
    message.match = number;
    return message;
}

// The assertion's failure leaves only this function, so a test goes on after a failed join unless
// it checks for that itself.
void LinkTest::join_at(const std::string &at, const Invitation &invitation)
{
    guest = NetLink::join(at, host->port, invitation);
    // Both ends must be playing: a host that is playing may still have a guest that is not, and
    // the reverse.
    ASSERT_TRUE(within_seconds([&] {
        return host->state() == LINK_PLAYING && guest->state() == LINK_PLAYING;
    })) << "host " << host->state() << ", guest " << guest->state() << ": " << guest->problem();
}

bool LinkTest::host_receives(Message &message)
{
    return within_seconds([&] { return host->receive(message); });
}

std::string LinkTest::host_news()
{
    std::string news;
    // The condition itself fills news, so the text that ended the wait is the one returned; a wait
    // that runs out returns it empty.
    within_seconds([&] { return !(news = host->take_news()).empty(); });
    return news;
}

bool has_ipv6_loopback()
{
    const int fd = socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // The port stays zero, so the system picks a free one and the bind tests only the address.
    sockaddr_in6 local = {};
    local.sin6_family = AF_INET6;
    local.sin6_addr = in6addr_loopback;
    const bool bound = fd >= 0 && bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) == 0;
    if (fd >= 0)
        close(fd);
    return bound;
}

void FamilyTest::SetUp()
{
    if (over_ipv6() && !has_ipv6_loopback())
        GTEST_SKIP() << "this system has no ::1";
}

std::string family_name(const ::testing::TestParamInfo<const char *> &info)
{
    // The address itself can't be the name, since GoogleTest takes only letters, digits and
    // underscores: "::1" has a colon and becomes "Ipv6".
    return std::string(info.param).find(':') == std::string::npos ? "Ipv4" : "Ipv6";
}

RawPeer::RawPeer(const std::string &to, int port, uint32_t knock, const std::string &from)
{
    IpAddress to_ip;
    const bool over_ipv6 = read_ip(to, to_ip) && to_ip.v6;
    ENetAddress local;
    local.host = ENET_HOST_ANY;
    local.port = 0;
    if (over_ipv6)
        enet_address_set_host_ip(&local, "127.0.0.1");
    else if (!from.empty())
        enet_address_set_host_ip(&local, from.c_str());
    client_ = enet_host_create(&local, 1, 1, 0, 0);
    ENetAddress address;
    enet_address_set_host_ip(&address, to.c_str());
    address.port = static_cast<enet_uint16>(port);
    if (client_ && over_ipv6) {
        gate_ = std::make_unique<Gate>(0, 1);
        // This waits for the host's creation: local asked for port 0, and only the created host
        // knows the port it got. ENet keeps the address in network order and the port in the
        // machine's, hence ntohl on the address alone.
        gate_->behind(LoopbackAddress{ntohl(client_->address.host), client_->address.port});
        LoopbackAddress alias;
        if (!gate_->alias_for(Endpoint{to_ip, static_cast<uint16_t>(port)}, alias, enet_time_get()))
            ADD_FAILURE() << "the bare peer's gate made no alias for " << to;
        address.host = htonl(alias.ip);
        address.port = alias.port;
    }
    peer_ = client_ ? enet_host_connect(client_, &address, 1, knock) : nullptr;
    if (!peer_)
        ADD_FAILURE() << "no bare ENet peer could knock at '" << to << "' from '" << from << "'";
    pump();
}

void RawPeer::pump()
{
    if (!gate_)
        return;
    // The gate's one remote endpoint is the host: what the port hears is all its.
    gate_->pump([](const Endpoint &, const uint8_t *, std::size_t) { return DATAGRAM_TO_ENET; },
                enet_time_get());
}

RawPeer::~RawPeer()
{
    // Destroying the host sends no disconnection, so the other end hears nothing of this peer's
    // going.
    if (client_)
        enet_host_destroy(client_);
}

ENetEventType RawPeer::poll()
{
    ENetEvent event;
    // Pumped before the service so that ENet finds what has already come to the gate, and again
    // after it so that what ENet sent goes out in the same call.
    pump();
    if (!client_ || enet_host_service(client_, &event, 0) <= 0) {
        pump();
        return ENET_EVENT_TYPE_NONE;
    }
    if (event.type == ENET_EVENT_TYPE_RECEIVE) {
        // Copied before the packet is destroyed; last_ then keeps these bytes until the next
        // packet replaces them.
        last_.assign(event.packet->data, event.packet->data + event.packet->dataLength);
        enet_packet_destroy(event.packet);
    }
    if (event.type == ENET_EVENT_TYPE_DISCONNECT)
        left_ = event.data;
    // The acknowledgements leave now, not at the next service a test may never make.
    enet_host_flush(client_);
    pump();
    return event.type;
}

// Events of other types are used up on the way, though poll still records their bytes in last_ or
// their reason in left_. NONE never matches, so waiting for it runs the full time and returns
// false.
bool RawPeer::wait_for(ENetEventType type, int ms)
{
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < give_up) {
        const ENetEventType got = poll();
        if (got == type && got != ENET_EVENT_TYPE_NONE)
            return true;
        // More events may be queued behind this one, so the next poll comes without a pause.
        if (got != ENET_EVENT_TYPE_NONE)
            continue;
        if (gate_)
            gate_->wait(client_->socket, 2);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

void RawPeer::send(const std::vector<uint8_t> &bytes)
{
    enet_peer_send(peer_, 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
    // enet_peer_send only queues the packet; the flush puts it on ENet's socket, and the pump
    // after it takes it through the gate.
    enet_host_flush(client_);
    pump();
}

std::vector<uint8_t> hello_bytes(uint16_t version, uint8_t kind)
{
    Message hello;
    hello.version = version;
    hello.kind = kind;
    return encode_message(hello);
}

void greet(RawPeer &guest, const ProofKey *key)
{
    // Each of the three waits has its own 1000 + 5000 = 6000 ms, so a greeting may take up to
    // about 18 seconds before it fails.
    ASSERT_TRUE(guest.wait_for(ENET_EVENT_TYPE_CONNECT, 1000 + BUSY_MACHINE_MS)) << "the host let no knock in";
    guest.send(hello_bytes(NET_PROTOCOL_VERSION));
    ASSERT_TRUE(guest.wait_for(ENET_EVENT_TYPE_RECEIVE, 1000 + BUSY_MACHINE_MS)) << "no challenge";
    // Decoded before the next wait, which overwrites last_ with the host's answer; the challenge's
    // token has to go into the proof.
    Message challenge;
    ASSERT_TRUE(decode_message(guest.last_.data(), guest.last_.size(), challenge));
    ASSERT_EQ(challenge.type, MSG_CHALLENGE);
    guest.send(encode_message(proof_of(challenge.token, HELLO_JOIN, key)));
    ASSERT_TRUE(guest.wait_for(ENET_EVENT_TYPE_RECEIVE, 1000 + BUSY_MACHINE_MS)) << "no answer to the proof";
    Message welcome;
    ASSERT_TRUE(decode_message(guest.last_.data(), guest.last_.size(), welcome));
    ASSERT_EQ(welcome.type, MSG_WELCOME);
}
