// Two ends of a network game's link in one process, over real ENet on 127.0.0.1: the
// greeting, messages both ways, what the host refuses to take from a guest, ESC from afar,
// and a guest that leaves.
#include <gtest/gtest.h>

#include "admission.h"
#include "link.h"
#include "net_match.h"

#include <enet/enet.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Waits up to five seconds for a condition the link's thread brings about.
bool within_seconds(const std::function<bool()> &condition)
{
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

Message of_type(message_type type)
{
    Message message;
    message.type = type;
    return message;
}

class NetLinkTest : public ::testing::Test {
protected:
    NetLibrary library;
    // On any free port, so that test runs side by side never meet.
    std::unique_ptr<NetLink> host = NetLink::host(0);
    std::unique_ptr<NetLink> guest;

    void join()
    {
        guest = NetLink::join("127.0.0.1", host->port);
        ASSERT_TRUE(within_seconds([&] {
            return host->state() == LINK_PLAYING && guest->state() == LINK_PLAYING;
        }));
    }

    // The guest's next message as the host takes it.
    bool host_receives(Message &message)
    {
        return within_seconds([&] { return host->receive(message); });
    }
};

TEST_F(NetLinkTest, GreetingThenMessagesBothWays)
{
    EXPECT_NE(host->port, 0) << "the host did not tell the port it was given";
    EXPECT_EQ(host->state(), LINK_WAITING);
    join();
    EXPECT_EQ(host->peer_address(), "127.0.0.1");

    Message round = of_type(MSG_ROUND);
    round.round = {-12.5f, 8.0f, 11.0f, 14.0f, 4.25f};
    host->send(round);
    Message got;
    ASSERT_TRUE(within_seconds([&] { return guest->receive(got); }));
    EXPECT_EQ(got.type, MSG_ROUND);
    EXPECT_EQ(got.round.wall_height, 4.25f);

    // The guest's moves come in the order sent.
    for (float power = 50.0f; power > 49.45f; power -= 0.1f) {
        Message aim = of_type(MSG_AIM);
        aim.values = {power, 30.0f, 180.0f};
        guest->send(aim);
    }
    for (float power = 50.0f; power > 49.45f; power -= 0.1f) {
        ASSERT_TRUE(host_receives(got));
        EXPECT_EQ(got.values.power, power);
    }
    EXPECT_GT(guest->bytes_sent(), 0);
}

// Whatever the guest may not send, or sends out of its panel's bounds, ends the
// connection, and the host says why.
TEST_F(NetLinkTest, HostDropsWhatAGuestMayNotSend)
{
    Message aim_too_strong = of_type(MSG_AIM);
    aim_too_strong.values = {70.3f, 30.0f, 180.0f};
    Message fire_at_own_side = of_type(MSG_FIRE);
    fire_at_own_side.values = {50.0f, 30.0f, 0.0f};
    Message round = of_type(MSG_ROUND);
    Message shot_end = of_type(MSG_SHOT_END);
    Message second_hello = of_type(MSG_HELLO);

    for (const Message &bad : {aim_too_strong, fire_at_own_side, round, shot_end, second_hello}) {
        join();
        guest->send(bad);
        EXPECT_TRUE(within_seconds([&] { return guest->state() == LINK_CLOSED; })) << int(bad.type);
        EXPECT_EQ(host->state(), LINK_WAITING);
        EXPECT_NE(host->take_news().find("Player 2 sent a message"), std::string::npos);
        EXPECT_EQ(guest->problem(), "Player 1 could not read this game's messages");
        Message nothing;
        EXPECT_FALSE(host->receive(nothing)) << "a refused message reached the game";
        guest.reset();
    }
}

// The end of a match is taken in the order sent, among the match's other messages: an
// abandon right behind MATCH ends the match just begun, one from the last match ends
// nothing, and the host's word that a game was won is no abandon.
TEST_F(NetLinkTest, AbandonsAreTakenInOrderWithTheMatch)
{
    struct Case {
        const char *what;
        bool from_host;
        std::vector<Message> sent;   // by the other machine, in this order
        bool abandoned;
        int messages_before;         // the match's messages the inbox hands over first
    };
    const auto match = [](uint16_t number) {
        Message m = of_type(MSG_MATCH);
        m.choice = CHOICE_BEST_OF_THREE;
        m.match = number;
        return m;
    };
    const auto abandon = [](uint16_t number) {
        Message m = of_type(MSG_ABANDON);
        m.match = number;
        return m;
    };
    const auto game_end = [](uint16_t number, uint8_t outcome) {
        Message m = of_type(MSG_GAME_END);
        m.match = number;
        m.outcome = outcome;
        return m;
    };
    const Case cases[] = {
        {"host abandons right behind MATCH", true, {match(2), game_end(2, 0)}, true, 0},
        {"host's round, then its abandon", true, {match(2), of_type(MSG_ROUND), game_end(2, 0)}, true, 1},
        {"host's word of a win", true, {match(2), game_end(2, 2), of_type(MSG_RESULT_DONE)}, false, 2},
        {"guest's answer, then its ESC", false, {match(2), abandon(2)}, true, 0},
        {"guest's ESC of the last match", false, {abandon(1), match(2), of_type(MSG_RESULT_DONE)}, false, 1},
        {"guest's ESC as the last match ended", false,
         {of_type(MSG_RESULT_DONE), abandon(1), match(2), abandon(2)}, true, 0},
    };
    for (const Case &c : cases) {
        join();
        NetLink &sender = c.from_host ? *host : *guest;
        NetLink &receiver = c.from_host ? *guest : *host;
        for (const Message &message : c.sent)
            sender.send(message);
        // The guest's flow takes MATCH itself, then plays the match it names.
        Message first;
        if (c.from_host) {
            ASSERT_TRUE(within_seconds([&] { return receiver.receive(first); })) << c.what;
            ASSERT_EQ(first.type, MSG_MATCH) << c.what;
        }
        MatchInbox inbox(receiver, 2);
        // Everything sent arrives: the last message, or the abandon that stops the reading.
        int taken = 0;
        Message got;
        within_seconds([&] {
            while (inbox.take(got))
                ++taken;
            return inbox.abandoned() || taken == c.messages_before;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        while (inbox.take(got))
            ++taken;
        EXPECT_EQ(inbox.abandoned(), c.abandoned) << c.what;
        EXPECT_EQ(taken, c.messages_before) << c.what;
        guest.reset();
        ASSERT_TRUE(within_seconds([&] { return host->state() == LINK_WAITING; }));
        host->take_news();
    }
}

TEST_F(NetLinkTest, GuestLeavingAndHostLeaving)
{
    join();
    guest.reset();
    EXPECT_TRUE(within_seconds([&] { return host->state() == LINK_WAITING; }));
    EXPECT_EQ(host->take_news(), "Player 2 has left");
    EXPECT_EQ(host->take_news(), "") << "news is told once";

    join();
    EXPECT_EQ(host->take_news(), "");
    host.reset();
    EXPECT_TRUE(within_seconds([&] { return guest->state() == LINK_CLOSED; }));
    EXPECT_EQ(guest->problem(), "Player 1 has left");
}

// Another machine as bare ENet, saying only what a test makes it say, and serviced only
// when the test services it: a silent one is one the test leaves alone.
class RawPeer {
public:
    RawPeer(int port, uint32_t knock)
    {
        ENetAddress address;
        enet_address_set_host(&address, "127.0.0.1");
        address.port = static_cast<enet_uint16>(port);
        client_ = enet_host_create(nullptr, 1, 1, 0, 0);
        peer_ = enet_host_connect(client_, &address, 1, knock);
    }
    ~RawPeer() { enet_host_destroy(client_); }

    // Services the connection for up to ms, until the event of this type.
    bool wait_for(ENetEventType type, int ms)
    {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        ENetEvent event;
        while (std::chrono::steady_clock::now() < give_up) {
            if (enet_host_service(client_, &event, 5) <= 0)
                continue;
            if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                last_.assign(event.packet->data, event.packet->data + event.packet->dataLength);
                enet_packet_destroy(event.packet);
            }
            // The acknowledgements leave now, not at the next service a test may never make.
            enet_host_flush(client_);
            if (event.type == type)
                return true;
        }
        return false;
    }

    void send(const std::vector<uint8_t> &bytes)
    {
        enet_peer_send(peer_, 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(client_);
    }

    std::vector<uint8_t> last_;   // the last packet received

private:
    ENetHost *client_;
    ENetPeer *peer_;
};

std::vector<uint8_t> hello_bytes(uint16_t version)
{
    Message hello;
    hello.version = version;
    return encode_message(hello);
}

// A bare guest's knock and greeting, until the host plays with it.
void greet(RawPeer &guest)
{
    ASSERT_TRUE(guest.wait_for(ENET_EVENT_TYPE_CONNECT, 1000));
    guest.send(hello_bytes(NET_PROTOCOL_VERSION));
    ASSERT_TRUE(guest.wait_for(ENET_EVENT_TYPE_RECEIVE, 1000));
}

// Knocks that never become a guest: none of them keeps the real guest out, and each is
// dropped in its own time.
TEST_F(NetLinkTest, KnocksThatDoNotGreetNeverKeepTheGuestOut)
{
    struct Case {
        const char *what;
        uint32_t knock;
        int greet_after_ms;       // -1 never
        std::vector<uint8_t> greeting;
        int dropped_within_ms;
    };
    const std::vector<uint8_t> garbage = {'G', 'E', 'T', ' ', '/'};
    const Case cases[] = {
        {"foreign program", 0x47455420, -1, {}, 500},
        {"silent client", connect_data(NET_PROTOCOL_VERSION), -1, {}, GREETING_LIMIT_MS + 1000},
        {"late greeting", connect_data(NET_PROTOCOL_VERSION), GREETING_LIMIT_MS + 500,
         hello_bytes(NET_PROTOCOL_VERSION), GREETING_LIMIT_MS + 1000},
        {"garbage instead of a greeting", connect_data(NET_PROTOCOL_VERSION), 0, garbage, 500},
    };
    for (const Case &c : cases) {
        RawPeer stranger(host->port, c.knock);
        const auto knocked = std::chrono::steady_clock::now();
        if (c.knock == connect_data(NET_PROTOCOL_VERSION)) {
            ASSERT_TRUE(stranger.wait_for(ENET_EVENT_TYPE_CONNECT, 1000)) << c.what;
        }
        // The real guest knocks while the stranger still waits.
        join();
        if (c.greet_after_ms >= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(c.greet_after_ms));
            stranger.send(c.greeting);
        }
        EXPECT_TRUE(stranger.wait_for(ENET_EVENT_TYPE_DISCONNECT, c.dropped_within_ms)) << c.what;
        const auto dropped = std::chrono::steady_clock::now() - knocked;
        EXPECT_LT(dropped, std::chrono::milliseconds(c.dropped_within_ms + 1000)) << c.what;
        EXPECT_TRUE(stranger.last_.empty()) << c.what << ": the stranger was answered ";
        EXPECT_EQ(guest->state(), LINK_PLAYING) << c.what;
        EXPECT_EQ(host->state(), LINK_PLAYING) << c.what;
        EXPECT_EQ(host->take_news(), "") << c.what;
        guest.reset();
        ASSERT_TRUE(within_seconds([&] { return host->state() == LINK_WAITING; }));
        host->take_news();
    }
}

// A guest that goes silent is given up in time, however many strangers knock meanwhile.
TEST_F(NetLinkTest, StrangersKnockingDoNotKeepASilentGuest)
{
    RawPeer silent(host->port, connect_data(NET_PROTOCOL_VERSION));
    ASSERT_NO_FATAL_FAILURE(greet(silent));
    ASSERT_EQ(host->state(), LINK_PLAYING);
    // From here the guest answers nothing, while a busy guest knocks every half second.
    const auto went_silent = std::chrono::steady_clock::now();
    bool noticed = false;
    while (!noticed && std::chrono::steady_clock::now() - went_silent < std::chrono::seconds(8)) {
        std::unique_ptr<NetLink> knocker = NetLink::join("127.0.0.1", host->port);
        within_seconds([&] { return knocker->state() == LINK_CLOSED; });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        noticed = host->state() == LINK_WAITING;
    }
    EXPECT_TRUE(noticed);
    EXPECT_LT(std::chrono::steady_clock::now() - went_silent, std::chrono::seconds(6));
}

// A guest that keeps talking is kept, though it acknowledges nothing for longer than the
// silence limit: on a lossy link a packet lost three times over leaves seconds without an
// acknowledgement. Here the guest sends a message every quarter second without reading
// anything, so the host's pings go unanswered; then it reads again.
TEST_F(NetLinkTest, AGuestThatTalksIsKeptThoughNothingIsAcknowledged)
{
    RawPeer deaf(host->port, connect_data(NET_PROTOCOL_VERSION));
    ASSERT_NO_FATAL_FAILURE(greet(deaf));
    ASSERT_EQ(host->state(), LINK_PLAYING);
    const auto deaf_until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int sent = 0;
    while (std::chrono::steady_clock::now() < deaf_until) {
        // send() only flushes: what the host sends waits unread, and unacknowledged.
        deaf.send(encode_message(of_type(MSG_RESULT_DONE)));
        ++sent;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        ASSERT_EQ(host->state(), LINK_PLAYING) << "dropped after " << sent << " messages";
    }
    deaf.wait_for(ENET_EVENT_TYPE_NONE, 1000);
    EXPECT_EQ(host->state(), LINK_PLAYING);
    EXPECT_EQ(host->take_news(), "");
    Message message;
    int received = 0;
    while (host->receive(message) && message.type == MSG_RESULT_DONE)
        ++received;
    EXPECT_EQ(received, sent);
}

// Other versions are refused by words on both sides, whatever the greeting's length.
TEST_F(NetLinkTest, OtherVersionsAreRefusedNamingBoth)
{
    const uint16_t later = NET_PROTOCOL_VERSION + 1;
    std::unique_ptr<NetLink> newer = NetLink::join("127.0.0.1", host->port, later);
    ASSERT_TRUE(within_seconds([&] { return newer->state() == LINK_CLOSED; }));
    const std::string both = "Player 2 runs network version " + std::to_string(later) +
                             ", player 1 runs version " + std::to_string(NET_PROTOCOL_VERSION);
    EXPECT_EQ(newer->problem(), "Refused: " + both);
    EXPECT_TRUE(within_seconds([&] { return host->take_news() == "Refused: " + both; }));

    // A later greeting with fields this version has never heard of.
    RawPeer longer(host->port, connect_data(later));
    ASSERT_TRUE(longer.wait_for(ENET_EVENT_TYPE_CONNECT, 1000));
    std::vector<uint8_t> hello = hello_bytes(later);
    hello.insert(hello.end(), 40, 7);
    longer.send(hello);
    ASSERT_TRUE(longer.wait_for(ENET_EVENT_TYPE_RECEIVE, 2000));
    Message refused;
    ASSERT_TRUE(decode_message(longer.last_.data(), longer.last_.size(), refused));
    EXPECT_EQ(refused.type, MSG_REFUSED);
    EXPECT_EQ(refused.reason, REFUSED_VERSION);
    EXPECT_EQ(refused.version, NET_PROTOCOL_VERSION);
    EXPECT_TRUE(within_seconds([&] { return host->take_news() == "Refused: " + both; }));
    join();
}

// A guest that streams valid messages faster than the game takes them is dropped once
// the inbox is full, and nothing past the limit is kept.
TEST_F(NetLinkTest, AFloodingGuestIsDroppedAtTheInboxLimit)
{
    join();
    for (std::size_t i = 0; i < INBOX_LIMIT + 50; ++i)
        guest->send(of_type(MSG_RESULT_DONE));
    EXPECT_TRUE(within_seconds([&] { return host->state() == LINK_WAITING; }));
    EXPECT_EQ(host->take_news(), "Player 2 sent more messages than this game can take: the connection was dropped");
    EXPECT_TRUE(within_seconds([&] { return guest->state() == LINK_CLOSED; }));
    Message got;
    EXPECT_FALSE(host->receive(got)) << "the inbox was not emptied with the connection";
}

// A packet longer than any version's longest is not taken by ENet at all.
TEST_F(NetLinkTest, OversizedPacketsNeverReachTheGame)
{
    RawPeer big(host->port, connect_data(NET_PROTOCOL_VERSION));
    ASSERT_TRUE(big.wait_for(ENET_EVENT_TYPE_CONNECT, 1000));
    std::vector<uint8_t> hello = hello_bytes(NET_PROTOCOL_VERSION + 1);
    hello.resize(64 * 1024, 7);
    big.send(hello);
    EXPECT_TRUE(big.wait_for(ENET_EVENT_TYPE_DISCONNECT, GREETING_LIMIT_MS + 1500));
    EXPECT_EQ(host->take_news(), "") << "the oversized greeting was read";
    join();
}

TEST_F(NetLinkTest, SecondGuestIsRefused)
{
    join();
    std::unique_ptr<NetLink> second = NetLink::join("127.0.0.1", host->port);
    EXPECT_TRUE(within_seconds([&] { return second->state() == LINK_CLOSED; }));
    EXPECT_EQ(second->problem(), "The host already has a player 2");
    EXPECT_EQ(guest->state(), LINK_PLAYING);
}

} // namespace
