// Two ends of a network game's link in one process, over real ENet on 127.0.0.1: the
// greeting, messages both ways, what the host refuses to take from a guest, ESC from afar,
// and a guest that leaves.
#include <gtest/gtest.h>

#include "globals.h"
#include "net_link.h"

#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

// A port of this process's own, so test runs side by side never meet.
int test_port()
{
    return 30000 + getpid() % 20000;
}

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
    std::unique_ptr<NetLink> host = NetLink::host(test_port());
    std::unique_ptr<NetLink> guest;

    void join()
    {
        guest = NetLink::join("127.0.0.1", test_port());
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

TEST_F(NetLinkTest, EscFromAfarCountsForItsOwnMatchOnly)
{
    join();
    host->begin_match(2);
    guest->begin_match(2);
    Message stale = of_type(MSG_ABANDON);
    stale.match = 1;
    guest->send(stale);
    Message done = of_type(MSG_RESULT_DONE);
    guest->send(done);
    Message got;
    ASSERT_TRUE(host_receives(got));
    EXPECT_FALSE(host->abandoned_elsewhere()) << "the last match's ESC ended this one";

    Message abandon = of_type(MSG_ABANDON);
    abandon.match = 2;
    guest->send(abandon);
    EXPECT_TRUE(within_seconds([&] { return host->abandoned_elsewhere(); }));
    host->begin_match(3);
    EXPECT_FALSE(host->abandoned_elsewhere());
}

TEST_F(NetLinkTest, GuestLeavingAndHostLeaving)
{
    join();
    host->begin_match(1);
    guest.reset();
    EXPECT_TRUE(within_seconds([&] { return host->state() == LINK_WAITING; }));
    EXPECT_TRUE(host->abandoned_elsewhere());
    EXPECT_EQ(host->take_news(), "Player 2 has left");
    EXPECT_EQ(host->take_news(), "") << "news is told once";

    join();
    EXPECT_EQ(host->take_news(), "");
    host.reset();
    EXPECT_TRUE(within_seconds([&] { return guest->state() == LINK_CLOSED; }));
    EXPECT_TRUE(guest->abandoned_elsewhere());
    EXPECT_EQ(guest->problem(), "Player 1 has left");
}

TEST_F(NetLinkTest, SecondGuestIsRefused)
{
    join();
    std::unique_ptr<NetLink> second = NetLink::join("127.0.0.1", test_port());
    EXPECT_TRUE(within_seconds([&] { return second->state() == LINK_CLOSED; }));
    EXPECT_EQ(second->problem(), "The host already has a player 2");
    EXPECT_EQ(guest->state(), LINK_PLAYING);
}

} // namespace
