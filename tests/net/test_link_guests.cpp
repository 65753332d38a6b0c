// Who gets player 2's seat, and who gets back into it, over real ENet: a stranger on the
// internet without the invite code, knocks that never finish their handshake, many knocks
// from one address, a wrong invite code, a guest that loses its line and comes back from
// another address, a goodbye on a line that fails one way, and a guest that leaves in a
// match and is replaced at once. Then the forgers: a proof sent without reading the
// challenge, squatters that are refused and go silent, a stray at the guest's own port,
// and a source that guesses at the knock's tag. Each row runs over IPv4 and IPv6 (::1) but
// the squatters', which need many source addresses: ::1 is the only one IPv6 has on loopback.
#include "link_helpers.h"
#include "net_match.h"
#include "socket_address.h"

#include <stun/usages/bind.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>

namespace {

class GuestsTest : public FamilyTest {
protected:
    // Where a guest that lost its line comes back from: another address over IPv4, another
    // port of ::1 over IPv6.
    std::string elsewhere() const { return over_ipv6() ? loopback : "127.0.0.4"; }
    // Where strangers knock from, apart from the guest: over IPv6 they have ::1, IPv6's
    // only loopback address, and the guest joins over IPv4.
    std::string stranger_ip(const std::string &ipv4) const { return over_ipv6() ? loopback : ipv4; }
    void join_apart() { join_at("127.0.0.1"); }
};

INSTANTIATE_TEST_SUITE_P(Families, GuestsTest, ::testing::ValuesIn(LOOPBACKS), family_name);

// The rows whose knocks come from many addresses at once: ::1 is the only IPv6 loopback.
class Ipv4GuestsTest : public LinkTest {};

// An address of either family as a socket of that family takes it.
struct SocketAddress {
    sockaddr_storage address = {};
    socklen_t length = 0;
    const sockaddr *get() const { return reinterpret_cast<const sockaddr *>(&address); }
};

SocketAddress address_of(const std::string &ip, int port)
{
    IpAddress parsed;
    SocketAddress a;
    if (!read_ip(ip, parsed) ||
        !socket_address(Endpoint{parsed, static_cast<uint16_t>(port)}, parsed.v6 ? AF_INET6 : AF_INET,
                        a.address, a.length))
        ADD_FAILURE() << "no socket address for " << ip;
    return a;
}

// A UDP socket on a free port of this address of the machine, that never blocks.
int udp_socket(const std::string &ip)
{
    const SocketAddress local = address_of(ip, 0);
    const int fd = socket(local.address.ss_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0 || bind(fd, local.get(), local.length) != 0)
        ADD_FAILURE() << "no UDP socket on " << ip << ": " << std::strerror(errno);
    return fd;
}

int port_of(int fd)
{
    sockaddr_storage local = {};
    socklen_t size = sizeof local;
    getsockname(fd, reinterpret_cast<sockaddr *>(&local), &size);
    return sender_of(local).port;
}

// Waits up to ms for any of the sockets to have a datagram.
void wait_readable(const std::vector<int> &fds, int ms)
{
    std::vector<pollfd> polled;
    for (const int fd : fds)
        polled.push_back({fd, POLLIN, 0});
    poll(polled.data(), polled.size(), ms);
}

// Numbered messages as a link hands them over, until the one numbered last; false when it
// did not come within the wait.
bool numbers_until(NetLink &link, uint16_t last, std::vector<uint16_t> &numbers)
{
    return within_seconds([&] {
        Message message;
        while (link.receive(message)) {
            numbers.push_back(message.match);
            if (message.match == last)
                return true;
        }
        return false;
    });
}

// A stranger knocks from the internet: two network namespaces joined by a cable, the host
// in one at 11.0.3.1, the stranger in the other at 11.0.3.9, both addresses the internet's.
class InternetTest : public LinkTest {
protected:
    const std::string host_space = "rvl" + std::to_string(getpid()) + "h";
    const std::string stranger_space = "rvl" + std::to_string(getpid()) + "s";
    bool made_ = false;

    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "network namespaces need root";
        // Namespaces left by a run that crashed with this process number go first.
        remove_spaces();
        made_ = true;
        for (const std::string &command : {
                 "ip netns add " + host_space,
                 "ip netns add " + stranger_space,
                 "ip -n " + host_space + " link add cable type veth peer name cable netns " + stranger_space,
                 "ip -n " + host_space + " addr add 11.0.3.1/24 dev cable",
                 "ip -n " + stranger_space + " addr add 11.0.3.9/24 dev cable",
                 "ip -n " + host_space + " link set cable up",
                 "ip -n " + stranger_space + " link set cable up",
                 // The game's ENet listens on loopback, behind its port.
                 "ip -n " + host_space + " link set lo up",
                 "ip -n " + stranger_space + " link set lo up",
             })
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
        // The host of the fixture is on this machine's own network: this one is the internet's.
        host = in_space(host_space, [] { return NetLink::host(0); });
        ASSERT_TRUE(host);
    }

    void TearDown() override
    {
        guest.reset();
        host.reset();
        if (made_)
            remove_spaces();
    }

    void remove_spaces()
    {
        for (const std::string &space : {host_space, stranger_space})
            std::system(("ip netns delete " + space + " 2>/dev/null").c_str());
    }

    // What make returns, made on a thread inside the namespace: the sockets it opens live
    // there whichever thread uses them later.
    template <typename Make>
    auto in_space(const std::string &space, Make make) -> decltype(make())
    {
        decltype(make()) made{};
        std::thread([&] {
            const int fd = open(("/var/run/netns/" + space).c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || setns(fd, CLONE_NEWNET) != 0)
                ADD_FAILURE() << "cannot enter the network namespace " << space << ": " << std::strerror(errno);
            else
                made = make();
            if (fd >= 0)
                close(fd);
        }).join();
        return made;
    }
};

// A stranger without the code is never answered, however often it knocks, and the host's
// player is told of its address once; the same machine with the code is welcomed.
TEST_F(InternetTest, AStrangerWithoutTheCodeIsNeverAnsweredButTheCodeLetsItIn)
{
    for (int knock = 0; knock < 3; ++knock) {
        const auto stranger = in_space(stranger_space, [&] {
            return std::make_unique<RawPeer>("11.0.3.1", host->port, connect_data(NET_PROTOCOL_VERSION));
        });
        // ENet sends each knock again twice in this time.
        EXPECT_FALSE(stranger->wait_for(ENET_EVENT_TYPE_CONNECT, 1600)) << "knock " << knock;
        if (knock == 0) {
            EXPECT_EQ(host_news(), "Turned away a player without the invite code from 11.0.3.9");
        }
    }
    EXPECT_EQ(host->take_news(), "") << "the stranger was named again";
    EXPECT_EQ(host->state(), LINK_WAITING);

    guest = in_space(stranger_space, [&] {
        return NetLink::join("11.0.3.1", host->port, Invitation{true, host->invite_secret, false, {}});
    });
    ASSERT_TRUE(within_seconds([&] {
        return host->state() == LINK_PLAYING && guest->state() == LINK_PLAYING;
    })) << guest->problem();
    EXPECT_EQ(host->peer_address(), "11.0.3.9");
    EXPECT_EQ(host->take_news(), "");
}

// ENet's CONNECT command with this connect data, as ENet itself sends it first.
std::vector<uint8_t> connect_datagram(uint32_t connect_id, uint32_t data = connect_data(NET_PROTOCOL_VERSION))
{
    ENetProtocolHeader header = {};
    header.peerID = ENET_HOST_TO_NET_16(ENET_PROTOCOL_MAXIMUM_PEER_ID | ENET_PROTOCOL_HEADER_FLAG_SENT_TIME);
    header.sentTime = ENET_HOST_TO_NET_16(1);
    ENetProtocolConnect connect = {};
    connect.header.command = ENET_PROTOCOL_COMMAND_CONNECT | ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE;
    connect.header.channelID = 0xFF;
    connect.header.reliableSequenceNumber = ENET_HOST_TO_NET_16(1);
    connect.incomingSessionID = connect.outgoingSessionID = 0xFF;
    connect.mtu = ENET_HOST_TO_NET_32(ENET_HOST_DEFAULT_MTU);
    connect.windowSize = ENET_HOST_TO_NET_32(ENET_PROTOCOL_MAXIMUM_WINDOW_SIZE);
    connect.channelCount = ENET_HOST_TO_NET_32(1);
    connect.packetThrottleInterval = ENET_HOST_TO_NET_32(ENET_PEER_PACKET_THROTTLE_INTERVAL);
    connect.packetThrottleAcceleration = ENET_HOST_TO_NET_32(ENET_PEER_PACKET_THROTTLE_ACCELERATION);
    connect.packetThrottleDeceleration = ENET_HOST_TO_NET_32(ENET_PEER_PACKET_THROTTLE_DECELERATION);
    connect.connectID = connect_id;
    connect.data = ENET_HOST_TO_NET_32(data);
    std::vector<uint8_t> bytes(sizeof header + sizeof connect);
    std::memcpy(bytes.data(), &header, sizeof header);
    std::memcpy(bytes.data() + sizeof header, &connect, sizeof connect);
    return bytes;
}

// Half-open knocks: every 250 ms a knock from a new port of one address, whose handshake
// is never finished; counts the knocks the host answered at all.
class HalfOpenKnocks {
public:
    std::atomic<int> answered{0};

    HalfOpenKnocks(const std::string &from, const std::string &to, int port)
        : from_(from), host_(address_of(to, port)), thread_(&HalfOpenKnocks::run, this)
    {
    }
    ~HalfOpenKnocks()
    {
        stop_ = true;
        thread_.join();
    }

private:
    const std::string from_;
    const SocketAddress host_;
    std::atomic<bool> stop_{false};
    std::thread thread_;

    void run()
    {
        std::vector<int> knocks;
        std::vector<bool> heard;
        std::mt19937 random(std::random_device{}());
        auto next = std::chrono::steady_clock::now();
        while (!stop_) {
            if (std::chrono::steady_clock::now() >= next) {
                knocks.push_back(udp_socket(from_));
                heard.push_back(false);
                const std::vector<uint8_t> datagram = connect_datagram(random());
                sendto(knocks.back(), datagram.data(), datagram.size(), 0, host_.get(), host_.length);
                next += std::chrono::milliseconds(250);
            }
            wait_readable(knocks, 5);
            uint8_t buffer[1500];
            for (std::size_t i = 0; i < knocks.size(); ++i) {
                while (recv(knocks[i], buffer, sizeof buffer, 0) >= 0) {
                    if (!heard[i])
                        ++answered;
                    heard[i] = true;
                }
            }
        }
        for (const int fd : knocks)
            close(fd);
    }
};

// Knocks that never finish ENet's handshake keep nobody out: guests join one after
// another while they go on, and the room each took is given back within the greeting's
// limit, so later knocks are answered too.
TEST_P(GuestsTest, HalfOpenKnocksNeverKeepTheGuestOut)
{
    HalfOpenKnocks knocks(stranger_ip("127.0.0.2"), loopback, host->port);
    for (int join_number = 0; join_number < 5; ++join_number) {
        ASSERT_NO_FATAL_FAILURE(join_apart()) << "join " << join_number;
        guest.reset();
        ASSERT_TRUE(within_seconds([&] { return host->state() == LINK_WAITING; }));
    }
    // One address holds two handshakes at most: a third answered knock had room given back.
    EXPECT_TRUE(within_seconds([&] { return knocks.answered >= 3; },
                               std::chrono::milliseconds(2 * GREETING_LIMIT_MS + BUSY_MACHINE_MS)))
        << knocks.answered.load() << " knocks answered";
    ASSERT_NO_FATAL_FAILURE(join_apart());
}

// Knocks from many ports of one address hold two of the host's slots at most while they
// wait to greet; the real guest gets in meanwhile, and once they are dropped another knock
// from there has its turn.
TEST_P(GuestsTest, OneAddressHoldsAtMostTwoKnocksAtOnce)
{
    const auto knock = [&] {
        return std::make_unique<RawPeer>(loopback, host->port, connect_data(NET_PROTOCOL_VERSION),
                                         stranger_ip("127.0.0.3"));
    };
    std::vector<std::unique_ptr<RawPeer>> knocks;
    for (int i = 0; i < 4; ++i)
        knocks.push_back(knock());
    std::vector<bool> connected;
    int most = 0, ever = 0, dropped = 0;
    // Services every knock until none has news. A drop reaches its knock before the answer
    // to the knock let in after it, so connections are counted only once a pass has seen
    // no new one.
    const auto service = [&] {
        connected.resize(knocks.size(), false);
        bool new_connection = true;
        while (new_connection) {
            new_connection = false;
            for (std::size_t i = 0; i < knocks.size(); ++i) {
                for (ENetEventType got; (got = knocks[i]->poll()) != ENET_EVENT_TYPE_NONE;) {
                    if (got == ENET_EVENT_TYPE_CONNECT) {
                        connected[i] = true;
                        new_connection = true;
                        ++ever;
                    } else if (got == ENET_EVENT_TYPE_DISCONNECT) {
                        connected[i] = false;
                        ++dropped;
                        EXPECT_EQ(knocks[i]->left_, LEFT_FOREIGN);
                    }
                }
            }
        }
        most = std::max(most, static_cast<int>(std::count(connected.begin(), connected.end(), true)));
    };
    const auto limit = std::chrono::milliseconds(GREETING_LIMIT_MS + BUSY_MACHINE_MS);
    ASSERT_TRUE(within_seconds([&] { service(); return ever >= 2; }, limit));
    join_apart();
    // The first two are dropped for not greeting; one more from there then gets in. (The
    // others knock again only seconds apart: ENet doubles its wait each time.)
    EXPECT_TRUE(within_seconds([&] { service(); return dropped >= 2; }, 2 * limit)) << "the knocks were never dropped";
    knocks.push_back(knock());
    EXPECT_TRUE(within_seconds([&] { service(); return ever >= 3; }, limit)) << "the room was not given back";
    EXPECT_LE(most, 2);
    EXPECT_EQ(host->state(), LINK_PLAYING);
    EXPECT_EQ(guest->state(), LINK_PLAYING);
}

// A guest with a wrong invite code is refused in words on both machines; the right code
// then gets in.
TEST_P(GuestsTest, AWrongInviteCodeIsRefusedInWords)
{
    guest = NetLink::join(loopback, host->port, Invitation{true, host->invite_secret ^ 1, false, {}});
    ASSERT_TRUE(within_seconds([&] { return guest->state() == LINK_CLOSED; }));
    EXPECT_EQ(guest->problem().rfind("The host lets in only a player with its invite code", 0), 0u)
        << guest->problem();
    EXPECT_EQ(host_news(), "Refused a wrong invite code from " + loopback);
    EXPECT_EQ(host->state(), LINK_WAITING);
    join(Invitation{true, host->invite_secret, false, {}});
}

// The line between the guest and the host, which a test can cut, and mend from another
// address (or port) of this machine: what the guest sends then reaches the host from there.
// The guest joins it over IPv4; it reaches the host at via, of either family.
class Relay {
public:
    Relay(int host_port, const std::string &via)
        : host_(address_of(via, host_port)), front_(udp_socket("127.0.0.1")),
          back_(udp_socket(via)), thread_(&Relay::run, this)
    {
    }
    ~Relay()
    {
        stop_ = true;
        thread_.join();
        close(front_);
        close(back_);
    }

    // Where the guest joins.
    int port() const { return port_of(front_); }
    // Every datagram from here on is lost, either way.
    void cut()
    {
        to_host_ = false;
        to_guest_ = false;
    }
    // Only what the host sends is lost from here on.
    void cut_to_guest() { to_guest_ = false; }
    void mend_from(const std::string &ip)
    {
        std::lock_guard<std::mutex> guard(lock_);
        move_to_ = ip;
    }

private:
    const SocketAddress host_;
    const int front_;
    int back_;
    sockaddr_in guest_ = {};
    std::atomic<bool> to_host_{true}, to_guest_{true};
    std::mutex lock_;
    std::string move_to_;
    std::atomic<bool> stop_{false};
    std::thread thread_;

    void run()
    {
        uint8_t buffer[4096];
        while (!stop_) {
            {
                std::lock_guard<std::mutex> guard(lock_);
                if (!move_to_.empty()) {
                    close(back_);
                    back_ = udp_socket(move_to_);
                    move_to_.clear();
                    to_host_ = to_guest_ = true;
                }
            }
            wait_readable({front_, back_}, 5);
            sockaddr_in from = {};
            socklen_t size = sizeof from;
            ssize_t got;
            while ((got = recvfrom(front_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &size)) >= 0) {
                guest_ = from;
                if (to_host_)
                    sendto(back_, buffer, got, 0, host_.get(), host_.length);
                size = sizeof from;
            }
            while ((got = recv(back_, buffer, sizeof buffer, 0)) >= 0) {
                if (to_guest_ && guest_.sin_port != 0)
                    sendto(front_, buffer, got, 0, reinterpret_cast<const sockaddr *>(&guest_), sizeof guest_);
            }
        }
    }
};

// A guest whose line goes dead is waited for on both machines; it comes back by its ticket
// from a new address into the same seat, and the messages sent meanwhile, and those lost
// on the dead line, arrive exactly once and in order.
TEST_P(GuestsTest, AGuestThatLostItsLineComesBackFromANewAddress)
{
    Relay line(host->port, loopback);
    guest = NetLink::join("127.0.0.1", line.port());
    ASSERT_TRUE(within_seconds([&] {
        return host->state() == LINK_PLAYING && guest->state() == LINK_PLAYING;
    })) << guest->problem();
    std::vector<uint16_t> at_guest, at_host;
    host->send(numbered(1));
    guest->send(numbered(101));
    ASSERT_TRUE(numbers_until(*guest, 1, at_guest));
    ASSERT_TRUE(numbers_until(*host, 101, at_host));

    line.cut();
    host->send(numbered(2));
    guest->send(numbered(102));
    EXPECT_TRUE(within_seconds([&] {
        return host->state() == LINK_AWAY && guest->state() == LINK_AWAY;
    }, AWAY_WITHIN)) << "host " << host->state() << ", guest " << guest->state();
    for (NetLink *end : {host.get(), guest.get()}) {
        EXPECT_GT(end->seconds_to_return(), 0);
        EXPECT_LE(end->seconds_to_return(), static_cast<int>(RETURN_LIMIT_MS / 1000));
    }
    host->send(numbered(3));
    guest->send(numbered(103));

    // The guest knocks until its seat is given up; half that time is far beyond a busy
    // machine's pauses.
    line.mend_from(elsewhere());
    ASSERT_TRUE(within_seconds([&] {
        return host->state() == LINK_PLAYING && guest->state() == LINK_PLAYING;
    }, std::chrono::milliseconds(RETURN_LIMIT_MS / 2)))
        << "host " << host->state() << ", guest " << guest->state() << ": " << guest->problem();
    EXPECT_EQ(host->session(), 1u);
    EXPECT_EQ(guest->session(), 1u);
    EXPECT_EQ(host->peer_address(), elsewhere());
    host->send(numbered(4));
    guest->send(numbered(104));
    at_guest.clear();
    at_host.clear();
    EXPECT_TRUE(numbers_until(*guest, 4, at_guest));
    EXPECT_TRUE(numbers_until(*host, 104, at_host));
    EXPECT_EQ(at_guest, (std::vector<uint16_t>{2, 3, 4}));
    EXPECT_EQ(at_host, (std::vector<uint16_t>{102, 103, 104}));
    EXPECT_EQ(host->take_news(), "") << "the guest was given up";
}

// A guest that leaves says so, though nothing the host sends reaches it any more: the
// host is told at once that player 2 has left, and does not wait for it to come back.
TEST_P(GuestsTest, AGoodbyeIsHeardThoughTheHostsAnswersAreLost)
{
    Relay line(host->port, loopback);
    guest = NetLink::join("127.0.0.1", line.port());
    ASSERT_TRUE(within_seconds([&] {
        return host->state() == LINK_PLAYING && guest->state() == LINK_PLAYING;
    })) << guest->problem();
    line.cut_to_guest();
    // Never acknowledged: the goodbye cannot wait for it.
    guest->send(numbered(1));
    guest.reset();
    link_state seen = LINK_PLAYING;
    EXPECT_TRUE(within_seconds([&] { return (seen = host->state()) != LINK_PLAYING; }, AWAY_WITHIN));
    EXPECT_EQ(seen, LINK_WAITING);
    EXPECT_EQ(host->take_news(), "Player 2 has left");
}

Message match_message(message_type type, uint16_t match)
{
    Message message = of_type(type);
    message.choice = CHOICE_SINGLE;
    message.match = match;
    return message;
}

Message aim_message(float power)
{
    Message aim = of_type(MSG_AIM);
    aim.values = {power, 30.0f, 180.0f};
    return aim;
}

// A guest leaves in the middle of a match and another takes its seat at once: the host's
// match with the first is over, though the link plays again, and nothing the first sent
// reaches the game as the second's.
TEST_P(GuestsTest, AGuestReplacedMidMatchNeverCarriesOnTheMatch)
{
    join();
    ASSERT_EQ(host->session(), 1u);
    host->send(match_message(MSG_MATCH, 1));
    Message got;
    ASSERT_TRUE(within_seconds([&] { return guest->receive(got); }));
    guest->send(got);   // the guest's answer: all that follows is this match's

    Gun player1 = {}, player2 = {};
    Stage stage;
    stage.player1 = &player1;
    stage.player2 = &player2;
    stage.window_closed = [] { return false; };
    stage.esc_held = [] { return false; };
    // Player 2's aiming turn, watched on the host until its phase is left.
    stage.aim = [](int, Seat &seat, const LeaveTest &leave) {
        SeatTurn turn = {};
        turn.player = 2;
        turn.values = {50.0f, 30.0f, 180.0f};
        turn.bounds = PLAYER2_AIMING.bounds;
        seat.begin_turn(turn);
        return within_seconds([&] {
            seat.tick(turn.values);
            return leave();
        }) ? -1 : 0;
    };
    NetMatch first_match(*host, 1, stage);

    guest->send(aim_message(40.0f));
    guest.reset();
    join();
    EXPECT_EQ(host->session(), 2u);
    EXPECT_EQ(guest->session(), 1u) << "the new guest's own count";
    EXPECT_FALSE(host->receive(got)) << "the first guest's message reached the game";
    EXPECT_EQ(first_match.phases().set_player2(), -1) << "the first guest's match went on";

    // The next match is the new guest's alone. Its flow passes over whatever came before
    // the match.
    host->send(match_message(MSG_MATCH, 2));
    ASSERT_TRUE(within_seconds([&] { return guest->receive(got) && got.type == MSG_MATCH; }));
    EXPECT_EQ(got.match, 2);
    guest->send(got);
    guest->send(aim_message(60.0f));
    MatchInbox second_match(*host, 2);
    ASSERT_TRUE(within_seconds([&] { return second_match.take(got); }));
    EXPECT_EQ(got.type, MSG_AIM);
    EXPECT_EQ(got.values.power, 60.0f);
}

// A knock from the host's own network sends its HELLO and a proof without a code back to
// back, as a sender that forged its address must, never having read the challenge: it is
// not welcomed, and a guest that did hear its challenge joins without a code as before.
TEST_P(GuestsTest, AProofSentWithoutHearingTheChallengeIsNeverWelcomed)
{
    RawPeer blind(loopback, host->port, connect_data(NET_PROTOCOL_VERSION), "127.0.0.5");
    ASSERT_TRUE(blind.wait_for(ENET_EVENT_TYPE_CONNECT, 1000 + BUSY_MACHINE_MS));
    Message proof = of_type(MSG_PROOF);
    proof.with_code = 0;
    blind.send(hello_bytes(NET_PROTOCOL_VERSION));
    blind.send(encode_message(proof));
    EXPECT_TRUE(blind.wait_for(ENET_EVENT_TYPE_DISCONNECT, GREETING_LIMIT_MS + BUSY_MACHINE_MS))
        << "the blind knock was kept";
    EXPECT_EQ(blind.left_, LEFT_FOREIGN);
    // The challenge may be lost with the connection; a welcome would have been the last word.
    Message last;
    if (!blind.last_.empty() && decode_message(blind.last_.data(), blind.last_.size(), last)) {
        EXPECT_NE(last.type, MSG_WELCOME);
    }
    EXPECT_EQ(host->state(), LINK_WAITING);
    EXPECT_EQ(host->session(), 0u);
    join();
}

// Knocks from eight addresses of the host's own network, two at a time from each, that
// knock again and again: each says HELLO, is answered, and goes silent.
class Squatters {
public:
    std::atomic<int> answered{0};   // knocks ENet let in
    std::atomic<int> silent{0};     // knocks that heard the host's answer and went quiet

    explicit Squatters(int port) : port_(port), thread_(&Squatters::run, this) {}
    ~Squatters()
    {
        stop_ = true;
        thread_.join();
    }

private:
    struct Knock {
        std::unique_ptr<RawPeer> peer;
        std::chrono::steady_clock::time_point since;
        bool greeted = false;
    };
    const int port_;
    std::atomic<bool> stop_{false};
    std::thread thread_;

    void run()
    {
        const int addresses = 8;
        std::vector<std::vector<Knock>> knocks(addresses);
        std::vector<std::unique_ptr<RawPeer>> quiet;   // kept open, never serviced again
        while (!stop_) {
            for (int a = 0; a < addresses; ++a) {
                auto &mine = knocks[a];
                while (mine.size() < 2)
                    mine.push_back({knock_from("127.0.0." + std::to_string(10 + a)),
                                    std::chrono::steady_clock::now(), false});
                for (auto it = mine.begin(); it != mine.end();) {
                    if (!service(*it, quiet)) {
                        ++it;
                        continue;
                    }
                    it = mine.erase(it);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    std::unique_ptr<RawPeer> knock_from(const std::string &ip)
    {
        return std::make_unique<RawPeer>("127.0.0.1", port_, connect_data(NET_PROTOCOL_VERSION), ip);
    }

    // True when the knock is done with: it went silent, or was never let in and knocks anew.
    bool service(Knock &knock, std::vector<std::unique_ptr<RawPeer>> &quiet)
    {
        for (ENetEventType got; (got = knock.peer->poll()) != ENET_EVENT_TYPE_NONE;) {
            if (got == ENET_EVENT_TYPE_CONNECT) {
                ++answered;
                knock.greeted = true;
                knock.peer->send(hello_bytes(NET_PROTOCOL_VERSION));
            } else if (got == ENET_EVENT_TYPE_RECEIVE) {
                ++silent;
                quiet.push_back(std::move(knock.peer));
                return true;
            } else if (got == ENET_EVENT_TYPE_DISCONNECT) {
                return true;
            }
        }
        return !knock.greeted && std::chrono::steady_clock::now() - knock.since > std::chrono::milliseconds(300);
    }
};

// Squatters on the host's own network are refused while the guest plays and go silent:
// each gives its room back within the greeting's limit, they never take the last of it,
// and the guest that loses its line meanwhile comes back into its seat.
TEST_F(Ipv4GuestsTest, SilentSquattersNeverKeepTheReturningGuestOut)
{
    Relay line(host->port, loopback);
    guest = NetLink::join("127.0.0.1", line.port());
    ASSERT_TRUE(within_seconds([&] {
        return host->state() == LINK_PLAYING && guest->state() == LINK_PLAYING;
    })) << guest->problem();
    Squatters squatters(host->port);
    ASSERT_TRUE(within_seconds([&] { return squatters.silent >= 8; })) << squatters.silent.load() << " refused";
    // Refused and silent: their room is given back, and others from the same addresses get in.
    const int first = squatters.answered;
    EXPECT_TRUE(within_seconds([&] { return squatters.answered >= first + 8; },
                               std::chrono::milliseconds(GREETING_LIMIT_MS + BUSY_MACHINE_MS)))
        << "only " << squatters.answered - first << " more let in after " << first;

    line.cut();
    ASSERT_TRUE(within_seconds([&] {
        return host->state() == LINK_AWAY && guest->state() == LINK_AWAY;
    }, AWAY_WITHIN)) << "host " << host->state() << ", guest " << guest->state();
    // The squatters have had the guest's old room to take.
    const int before_mend = squatters.answered;
    ASSERT_TRUE(within_seconds([&] { return squatters.answered > before_mend; }));
    line.mend_from("127.0.0.4");
    // Far sooner than ENet would have given up the squatters' room.
    EXPECT_TRUE(within_seconds([&] {
        return host->state() == LINK_PLAYING && guest->state() == LINK_PLAYING;
    }, std::chrono::milliseconds(10000 + BUSY_MACHINE_MS)))
        << "host " << host->state() << ", guest " << guest->state() << ": " << guest->problem();
    EXPECT_EQ(host->session(), 1u);
}

// More knocks with the invite's tag than the host has room for (it has 16 slots), each
// going silent once ENet lets it in: every one is answered at once, in the room of the
// knock that has waited longest, while the guest in player 2's seat plays on. Only the
// newest are still in when the greeting's limit is up, and are told so. A silent knock is
// dropped after the greeting's limit anyway, so the room was full for the last knocks only
// if they got in before the first could have gone: a round that a busy machine stretches
// past that proves nothing, and another is tried.
TEST_F(Ipv4GuestsTest, ATaggedKnockFindsRoomAmongSilentTaggedKnocks)
{
    join();
    const uint32_t tag = knock_tag(invite_key(host->invite_secret));
    const int knocks_in_round = 24;
    std::vector<std::unique_ptr<RawPeer>> knocks;
    bool room_made = false;
    for (int round = 0; round < 5 && !room_made; ++round) {
        knocks.clear();
        const auto first = std::chrono::steady_clock::now();
        const auto room_may_free = first + std::chrono::milliseconds(GREETING_LIMIT_MS);
        room_made = true;
        // Two from each address, as many as the host takes from one; new addresses each round.
        for (int i = 0; i < knocks_in_round && room_made; ++i) {
            const std::string from = "127.0." + std::to_string(40 + round) + "." + std::to_string(1 + i / 2);
            knocks.push_back(std::make_unique<RawPeer>("127.0.0.1", host->port, tag, from));
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                room_may_free - std::chrono::steady_clock::now());
            room_made = left.count() > 0 && knocks.back()->wait_for(ENET_EVENT_TYPE_CONNECT, left.count()) &&
                        std::chrono::steady_clock::now() < room_may_free;
        }
    }
    ASSERT_TRUE(room_made) << "in five rounds the last of " << knocks_in_round
                           << " tagged knocks was never let in before the first could have been dropped";
    EXPECT_EQ(host->state(), LINK_PLAYING);
    guest->send(numbered(7));
    std::vector<uint16_t> at_host;
    EXPECT_TRUE(numbers_until(*host, 7, at_host)) << "the seated guest's message did not reach the host";

    // The newest half outlast the room made for them and are dropped for not greeting; the
    // first knock made way for them long before, without a word.
    const auto newest = knocks.end() - knocks_in_round / 2;
    EXPECT_TRUE(within_seconds([&] {
        for (auto &knock : knocks)
            knock->poll();
        return std::all_of(newest, knocks.end(), [](const auto &knock) { return knock->left_ == LEFT_FOREIGN; });
    })) << "the newest knocks were not the ones left in the room";
    EXPECT_EQ(knocks.front()->left_, 0u) << "the first knock was in the room to the end";
    EXPECT_EQ(guest->state(), LINK_PLAYING);
}

// A STUN server of the test's own on 127.0.0.1 that tells each asker its own address, and
// remembers the port the last request came from.
class StunEcho {
public:
    uint16_t port = 0;
    std::atomic<int> asker{0};

    StunEcho() : fd_(udp_socket("127.0.0.1")), thread_(&StunEcho::serve, this) { port = port_of(fd_); }
    ~StunEcho()
    {
        stop_ = true;
        thread_.join();
        close(fd_);
    }

private:
    const int fd_;
    std::atomic<bool> stop_{false};
    std::thread thread_;

    void serve()
    {
        static const uint16_t known[] = {STUN_ATTRIBUTE_MAPPED_ADDRESS, STUN_ATTRIBUTE_XOR_MAPPED_ADDRESS, 0};
        StunAgent agent;
        stun_agent_init(&agent, known, STUN_COMPATIBILITY_RFC5389, STUN_AGENT_USAGE_IGNORE_CREDENTIALS);
        while (!stop_) {
            wait_readable({fd_}, 20);
            uint8_t data[STUN_MAX_MESSAGE_SIZE_IPV4];
            sockaddr_in from = {};
            socklen_t from_length = sizeof from;
            const ssize_t got = recvfrom(fd_, data, sizeof data, 0, reinterpret_cast<sockaddr *>(&from), &from_length);
            StunMessage request;
            if (got <= 0 || stun_agent_validate(&agent, &request, data, static_cast<std::size_t>(got), nullptr,
                                                nullptr) != STUN_VALIDATION_SUCCESS)
                continue;
            uint8_t reply[STUN_MAX_MESSAGE_SIZE_IPV4];
            StunMessage response;
            stun_agent_init_response(&agent, &response, reply, sizeof reply, &request);
            stun_message_append_xor_addr(&response, STUN_ATTRIBUTE_XOR_MAPPED_ADDRESS,
                                         reinterpret_cast<sockaddr_storage *>(&from), sizeof from);
            const std::size_t size = stun_agent_finish_message(&agent, &response, nullptr, 0);
            // Known before the asker hears its answer, which is when the test reads it.
            asker = ntohs(from.sin_port);
            sendto(fd_, reply, size, 0, reinterpret_cast<sockaddr *>(&from), from_length);
        }
    }
};

// While a guest whose code asks for a reply waits for the host's punch, its port is free of
// any knock of its own: a stray that knocks there is never answered, and the guest then
// gets in as if it had never come.
TEST_P(GuestsTest, TheGuestsOwnPortAnswersNoStray)
{
    StunEcho stun;
    Invitation invitation;
    invitation.with_code = true;
    invitation.secret = host->invite_secret;
    invitation.reply_needed = true;
    invitation.stun_servers = {{"127.0.0.1", stun.port}};
    // The guest's STUN and the host's punch speak IPv4 here; the stray knocks over the row's family.
    guest = NetLink::join("127.0.0.1", host->port, invitation);
    ASSERT_TRUE(within_seconds([&] { return guest->stun_report().state == STUN_FOUND; }))
        << "state " << guest->stun_report().state;
    const uint16_t guest_port = static_cast<uint16_t>(stun.asker.load());
    ASSERT_EQ(guest->stun_report().port, guest_port);

    RawPeer stray(loopback, guest_port, connect_data(NET_PROTOCOL_VERSION), "127.0.0.6");
    // ENet sends the knock again twice in this time.
    EXPECT_FALSE(stray.wait_for(ENET_EVENT_TYPE_CONNECT, 1600)) << "the guest's port let a stray in";

    ReplyAddress reply;
    reply.ip = 0x7f000001;
    reply.port = guest_port;
    host->punch(reply);
    EXPECT_TRUE(within_seconds([&] {
        return host->state() == LINK_PLAYING && guest->state() == LINK_PLAYING;
    })) << "guest " << guest->state() << ": " << guest->problem();
}

// A source that sends more than WRONG_TAGS_LIMIT wrong tags is not answered even with the
// right one, so the tag cannot be found by trying; another source with it gets in.
TEST_P(GuestsTest, ASourceThatGuessesAtTheTagIsIgnored)
{
    const uint32_t tag = knock_tag(invite_key(host->invite_secret));
    // Answered: the host holds the invite's key from here on, so silence below is the guesser's
    // alone. The friend knocks over IPv4, from an address of its own.
    RawPeer friend_knock("127.0.0.1", host->port, tag, "127.0.0.8");
    ASSERT_TRUE(friend_knock.wait_for(ENET_EVENT_TYPE_CONNECT, 1000 + BUSY_MACHINE_MS));

    const std::string guesser_ip = over_ipv6() ? loopback : "127.0.0.7";
    const int guesser = udp_socket(guesser_ip);
    const SocketAddress to = address_of(loopback, host->port);
    std::mt19937 random(std::random_device{}());
    for (uint32_t guess = 1; guess <= WRONG_TAGS_LIMIT + 1; ++guess) {
        const std::vector<uint8_t> datagram = connect_datagram(random(), tag ^ guess);
        sendto(guesser, datagram.data(), datagram.size(), 0, to.get(), to.length);
    }
    close(guesser);
    RawPeer right_guess(loopback, host->port, tag, guesser_ip);
    // ENet sends the knock again twice in this time.
    EXPECT_FALSE(right_guess.wait_for(ENET_EVENT_TYPE_CONNECT, 1600)) << "the guesser found the tag";
}

} // namespace
