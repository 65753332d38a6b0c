// Who may take player 2's seat, as plain data: what the host answers a knock's first
// packet, what a guest makes of the host's answer, and how long a knock may wait to greet.
#include <gtest/gtest.h>

#include "admission.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Message of_type(message_type type, uint16_t version = NET_PROTOCOL_VERSION)
{
    Message message;
    message.type = type;
    message.version = version;
    return message;
}

// What the players are told when the two machines run different versions.
std::string versions(int guest, int host)
{
    return "Refused: Player 2 runs network version " + std::to_string(guest) +
           ", player 1 runs version " + std::to_string(host);
}

TEST(Admission, TheHostsAnswerToAGreeting)
{
    const uint16_t own = NET_PROTOCOL_VERSION;
    Bytes hello_with_bad_magic = encode_message(of_type(MSG_HELLO));
    hello_with_bad_magic[1] ^= 0xff;
    const struct {
        const char *what;
        Bytes packet;
        bool seat_taken;
        greeting_verdict verdict;
        refusal_reason reason;   // when refused
        std::string news;
    } cases[] = {
        {"another program's bytes", {'G', 'E', 'T', ' ', '/'}, false, GREETING_FOREIGN, {}, ""},
        {"an empty packet", {}, false, GREETING_FOREIGN, {}, ""},
        {"a greeting with another magic", hello_with_bad_magic, false, GREETING_FOREIGN, {}, ""},
        // This game's words, but not a greeting: nobody greets with the host's own answer.
        {"a welcome instead of a greeting", encode_message(of_type(MSG_WELCOME)), false,
         GREETING_FOREIGN, {}, ""},
        {"a match message first", encode_message(of_type(MSG_RESULT_DONE)), false,
         GREETING_FOREIGN, {}, ""},
        // A second guest is turned away without troubling the game in hand, whatever its version.
        {"seat taken", encode_message(of_type(MSG_HELLO)), true, GREETING_REFUSED, REFUSED_BUSY, ""},
        {"seat taken, other version", encode_message(of_type(MSG_HELLO, own + 1)), true,
         GREETING_REFUSED, REFUSED_BUSY, ""},
        {"a later version", encode_message(of_type(MSG_HELLO, own + 1)), false, GREETING_REFUSED,
         REFUSED_VERSION, versions(own + 1, own)},
        {"an earlier version", encode_message(of_type(MSG_HELLO, own - 1)), false,
         GREETING_REFUSED, REFUSED_VERSION, versions(own - 1, own)},
        {"this version, seat free", encode_message(of_type(MSG_HELLO)), false, GREETING_WELCOME,
         {}, ""},
    };
    for (const auto &c : cases) {
        const GreetingAnswer answer = answer_greeting(c.packet.data(), c.packet.size(), c.seat_taken);
        EXPECT_EQ(answer.verdict, c.verdict) << c.what;
        if (c.verdict == GREETING_REFUSED) {
            EXPECT_EQ(answer.reason, c.reason) << c.what;
        }
        EXPECT_EQ(answer.news, c.news) << c.what;
    }
}

TEST(Admission, WhatTheGuestMakesOfTheAnswer)
{
    const uint16_t own = NET_PROTOCOL_VERSION;
    Message busy = of_type(MSG_REFUSED);
    busy.reason = REFUSED_BUSY;
    Message older_host = of_type(MSG_REFUSED, own - 1);
    older_host.reason = REFUSED_VERSION;
    const struct {
        const char *what;
        Message answer;
        std::string problem;
    } cases[] = {
        {"welcome", of_type(MSG_WELCOME), ""},
        // A host of another version that welcomes all the same would not read this guest.
        {"welcome from another version", of_type(MSG_WELCOME, own + 1), versions(own, own + 1)},
        {"seat taken", busy, "The host already has a player 2"},
        {"other version", older_host, versions(own, own - 1)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(welcome_problem(c.answer, own), c.problem) << c.what;
}

// Each knock has GREETING_LIMIT_MS of its own from when it connected, however many others
// knock, and ENet's millisecond clock may wrap round meanwhile.
TEST(Admission, EachKnockWaitsItsOwnTime)
{
    char seats[3];
    _ENetPeer *const first = reinterpret_cast<_ENetPeer *>(&seats[0]);
    _ENetPeer *const second = reinterpret_cast<_ENetPeer *>(&seats[1]);
    _ENetPeer *const greeted = reinterpret_cast<_ENetPeer *>(&seats[2]);
    const uint32_t start = UINT32_MAX - 500;   // the clock wraps 501 ms after the first knock

    Knocks knocks;
    knocks.add(first, start);
    knocks.add(greeted, start + 100);
    knocks.add(second, start + 1000);
    EXPECT_TRUE(knocks.forget(greeted));
    EXPECT_FALSE(knocks.forget(greeted)) << "a knock is forgotten once";

    using Peers = std::vector<_ENetPeer *>;
    EXPECT_EQ(knocks.expired(start + GREETING_LIMIT_MS - 1), Peers{});
    EXPECT_EQ(knocks.expired(start + GREETING_LIMIT_MS), Peers{first});
    EXPECT_EQ(knocks.expired(start + 1000 + GREETING_LIMIT_MS - 1), Peers{});
    EXPECT_EQ(knocks.expired(start + 1000 + GREETING_LIMIT_MS), Peers{second});
    EXPECT_EQ(knocks.expired(start + 100 * GREETING_LIMIT_MS), Peers{}) << "an expired knock came back";
    EXPECT_FALSE(knocks.forget(first));
}

} // namespace
