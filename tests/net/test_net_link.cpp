// Two ends of a network game's link in one process, over real ENet on 127.0.0.1 and on ::1: the
// greeting, messages both ways, what the host refuses to take from a guest, ESC from afar,
// a guest that goes quiet, and one that leaves.
#include "link_helpers.h"
#include "net_match.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

class NetLinkTest : public FamilyTest {};

INSTANTIATE_TEST_SUITE_P(Families, NetLinkTest, ::testing::ValuesIn(LOOPBACKS), family_name);

TEST_P(NetLinkTest, GreetingThenMessagesBothWays)
{
    EXPECT_NE(host->port, 0) << "the host did not tell the port it was given";
    EXPECT_EQ(host->state(), LINK_WAITING);
    join();
    EXPECT_EQ(host->peer_address(), loopback);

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
TEST_P(NetLinkTest, HostDropsWhatAGuestMayNotSend)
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
TEST_P(NetLinkTest, AbandonsAreTakenInOrderWithTheMatch)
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

TEST_P(NetLinkTest, GuestLeavingAndHostLeaving)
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

// Knocks that never become a guest: none of them keeps the real guest out, and each is
// dropped for not greeting in time, told that it was foreign. Another program's knock
// is never answered at all; a knock that says HELLO is challenged, and the challenge holds
// the door no longer than the others.
TEST_P(NetLinkTest, KnocksThatDoNotGreetNeverKeepTheGuestOut)
{
    struct Case {
        const char *what;
        uint32_t knock;
        bool let_in;              // ENet answers the knock at all
        int greet_after_ms;       // 0 at once, before the guest knocks; > 0 that long after; -1 never
        std::vector<uint8_t> greeting;
        message_type answer;      // what the host says to it before the drop, if anything
    };
    const std::vector<uint8_t> garbage = {'G', 'E', 'T', ' ', '/'};
    const uint32_t ours = connect_data(NET_PROTOCOL_VERSION);
    const std::vector<uint8_t> hello = hello_bytes(NET_PROTOCOL_VERSION);
    const message_type nothing = message_type(0);
    const Case cases[] = {
        {"foreign program", 0x47455420, false, -1, {}, nothing},
        {"silent client", ours, true, -1, {}, nothing},
        {"late greeting", ours, true, GREETING_LIMIT_MS + 2 * BUSY_MACHINE_MS, hello, nothing},
        {"garbage instead of a greeting", ours, true, 0, garbage, nothing},
        {"a greeting never proved", ours, true, 0, hello, MSG_CHALLENGE},
    };
    // The limit itself is the admission's (see EachKnockWaitsItsOwnTime); here a knock is
    // dropped at all, well before ENet's own timeouts would.
    const auto limit = std::chrono::milliseconds(GREETING_LIMIT_MS + 2 * BUSY_MACHINE_MS);
    for (const Case &c : cases) {
        RawPeer stranger(loopback, host->port, c.knock);
        const auto knocked = std::chrono::steady_clock::now();
        if (!c.let_in) {
            // ENet sends the knock again twice in this time; no answer to any of them.
            EXPECT_FALSE(stranger.wait_for(ENET_EVENT_TYPE_CONNECT, 1600)) << c.what;
        } else {
            ASSERT_TRUE(stranger.wait_for(ENET_EVENT_TYPE_CONNECT, 1000 + BUSY_MACHINE_MS)) << c.what;
        }
        if (c.greet_after_ms == 0)
            stranger.send(c.greeting);
        // The real guest knocks while the stranger still waits.
        join();
        if (c.let_in) {
            if (c.greet_after_ms > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(c.greet_after_ms));
                stranger.send(c.greeting);
            }
            // A drop that came while the stranger was not serviced waits in its socket.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                limit - (std::chrono::steady_clock::now() - knocked));
            EXPECT_TRUE(stranger.wait_for(ENET_EVENT_TYPE_DISCONNECT, std::max<int>(left.count(), 200)))
                << c.what;
            EXPECT_EQ(stranger.left_, LEFT_FOREIGN) << c.what;
        }
        Message answer;
        answer.type = nothing;
        if (!stranger.last_.empty()) {
            EXPECT_TRUE(decode_message(stranger.last_.data(), stranger.last_.size(), answer)) << c.what;
        }
        EXPECT_EQ(int(answer.type), int(c.answer)) << c.what << ": what the host answered";
        EXPECT_EQ(guest->state(), LINK_PLAYING) << c.what;
        EXPECT_EQ(host->state(), LINK_PLAYING) << c.what;
        EXPECT_EQ(host->take_news(), "") << c.what;
        guest.reset();
        ASSERT_TRUE(within_seconds([&] { return host->state() == LINK_WAITING; }));
        host->take_news();
    }
}

// A guest that goes silent is not given up: after a moment's silence its seat is kept for
// it, counted down from a minute, however many others knock meanwhile; they are told the
// seat is taken.
TEST_P(NetLinkTest, ASilentGuestIsWaitedForWithItsSeatKept)
{
    RawPeer silent(loopback, host->port, connect_data(NET_PROTOCOL_VERSION));
    ASSERT_NO_FATAL_FAILURE(greet(silent));
    ASSERT_EQ(host->state(), LINK_PLAYING);
    ASSERT_EQ(host->session(), 1u);
    // From here the guest answers nothing, while another guest knocks every 300 ms.
    const auto went_silent = std::chrono::steady_clock::now();
    // What a knocking guest is told; a knock not answered in the guest's time, on a busy
    // machine, is tried again.
    const auto knock_once = [&] {
        std::string told;
        for (int tries = 0; tries < 3 && (told.empty() || told.rfind("Cannot reach", 0) == 0); ++tries) {
            std::unique_ptr<NetLink> knocker = NetLink::join(loopback, host->port);
            EXPECT_TRUE(within_seconds([&] { return knocker->state() == LINK_CLOSED; }));
            told = knocker->problem();
        }
        EXPECT_EQ(told, "The host already has a player 2");
    };
    link_state seen = LINK_PLAYING;
    while (seen == LINK_PLAYING && std::chrono::steady_clock::now() - went_silent < AWAY_WITHIN) {
        knock_once();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        seen = host->state();
    }
    const auto went_away = std::chrono::steady_clock::now();
    ASSERT_EQ(seen, LINK_AWAY);
    EXPECT_GT(went_away - went_silent, std::chrono::seconds(2)) << "given up for a moment's silence";

    const int limit_s = static_cast<int>(RETURN_LIMIT_MS / 1000);
    const int first = host->seconds_to_return();
    EXPECT_GT(first, limit_s - 5);
    EXPECT_LE(first, limit_s);
    EXPECT_TRUE(within_seconds([&] { return host->seconds_to_return() < first; })) << "no countdown";

    knock_once();
    EXPECT_EQ(host->state(), LINK_AWAY) << "the seat was given up before its time";
    EXPECT_EQ(host->session(), 1u);
    EXPECT_EQ(host->take_news(), "");
}

// A guest that keeps talking is kept, though it acknowledges nothing for longer than the
// silence limit: on a lossy link a packet lost three times over leaves seconds without an
// acknowledgement. Here the guest sends a message every quarter second without reading
// anything, so the host's pings go unanswered; then it reads again.
TEST_P(NetLinkTest, AGuestThatTalksIsKeptThoughNothingIsAcknowledged)
{
    RawPeer deaf(loopback, host->port, connect_data(NET_PROTOCOL_VERSION));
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
TEST_P(NetLinkTest, OtherVersionsAreRefusedNamingBoth)
{
    const uint16_t later = NET_PROTOCOL_VERSION + 1;
    std::unique_ptr<NetLink> newer = NetLink::join(loopback, host->port, Invitation(), later);
    ASSERT_TRUE(within_seconds([&] { return newer->state() == LINK_CLOSED; }));
    const std::string both = "Player 2 runs network version " + std::to_string(later) +
                             ", player 1 runs version " + std::to_string(NET_PROTOCOL_VERSION);
    EXPECT_EQ(newer->problem(), "Refused: " + both);
    EXPECT_TRUE(within_seconds([&] { return host->take_news() == "Refused: " + both; }));

    // A later greeting with fields this version has never heard of.
    RawPeer longer(loopback, host->port, connect_data(later));
    ASSERT_TRUE(longer.wait_for(ENET_EVENT_TYPE_CONNECT, 1000 + BUSY_MACHINE_MS));
    std::vector<uint8_t> hello = hello_bytes(later);
    hello.insert(hello.end(), 40, 7);
    longer.send(hello);
    ASSERT_TRUE(longer.wait_for(ENET_EVENT_TYPE_RECEIVE, 1000 + BUSY_MACHINE_MS));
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
TEST_P(NetLinkTest, AFloodingGuestIsDroppedAtTheInboxLimit)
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
TEST_P(NetLinkTest, OversizedPacketsNeverReachTheGame)
{
    RawPeer big(loopback, host->port, connect_data(NET_PROTOCOL_VERSION));
    ASSERT_TRUE(big.wait_for(ENET_EVENT_TYPE_CONNECT, 1000 + BUSY_MACHINE_MS));
    std::vector<uint8_t> hello = hello_bytes(NET_PROTOCOL_VERSION + 1);
    hello.resize(64 * 1024, 7);
    big.send(hello);
    EXPECT_TRUE(big.wait_for(ENET_EVENT_TYPE_DISCONNECT, GREETING_LIMIT_MS + 2 * BUSY_MACHINE_MS));
    EXPECT_EQ(host->take_news(), "") << "the oversized greeting was read";
    join();
}

TEST_P(NetLinkTest, SecondGuestIsRefused)
{
    join();
    std::unique_ptr<NetLink> second = NetLink::join(loopback, host->port);
    EXPECT_TRUE(within_seconds([&] { return second->state() == LINK_CLOSED; }));
    EXPECT_EQ(second->problem(), "The host already has a player 2");
    EXPECT_EQ(guest->state(), LINK_PLAYING);
}

} // namespace
