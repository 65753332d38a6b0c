// Who may take player 2's seat, as plain data: which knocks ENet may answer and whether
// there is room for them, what the host answers a knock's first packet and its proof, what
// a guest makes of the host's answer, how long a knock may wait to greet, which strangers
// the host's player is told of, and the sources that guess at the tag.
#include <gtest/gtest.h>

#include "admission.h"
#include "invite.h"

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

const uint64_t SECRET = 0x1234567890ULL;

// The invite keys are dear to make: each is made once for all the tables.
const ProofKey &code_key()
{
    static const ProofKey key = invite_key(SECRET);
    return key;
}

const ProofKey &wrong_code_key()
{
    static const ProofKey key = invite_key(SECRET ^ 1);
    return key;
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
        {"this version, seat free", encode_message(of_type(MSG_HELLO)), false, GREETING_CHALLENGE,
         {}, ""},
    };
    for (const auto &c : cases) {
        HostKeys keys(code_key());
        if (c.seat_taken)
            keys.keep_seat(Token{});
        Message hello;
        const GreetingAnswer answer = answer_hello(c.packet.data(), c.packet.size(), keys, hello);
        EXPECT_EQ(answer.verdict, c.verdict) << c.what;
        if (c.verdict == GREETING_REFUSED) {
            EXPECT_EQ(answer.reason, c.reason) << c.what;
        }
        EXPECT_EQ(answer.news, c.news) << c.what;
    }
}

const IpAddress FROM_HOME = IpAddress::ipv4(0xc0a80114);       // 192.168.1.20, on the host's own network
const IpAddress FROM_LOOPBACK = IpAddress::ipv4(0x7f000001);   // 127.0.0.1
const uint32_t INTERNET_IPV4 = 0x0b000309;                     // 11.0.3.9
const IpAddress FROM_INTERNET = IpAddress::ipv4(INTERNET_IPV4);

IpAddress ipv6_of(const char *text)
{
    IpAddress ip;
    EXPECT_TRUE(read_ip(text, ip)) << text;
    return ip;
}

const IpAddress FROM_HOME_IPV6 = ipv6_of("fd12:3456:789a::20");   // unique local: the host's own network
const IpAddress FROM_LINK_IPV6 = ipv6_of("fe80::20");
const IpAddress FROM_INTERNET_IPV6 = ipv6_of("2001:db8:3::9");

Token token_of(uint8_t first)
{
    Token token;
    for (std::size_t i = 0; i < token.size(); ++i)
        token[i] = static_cast<uint8_t>(first + i);
    return token;
}

// Player 2's seat as the host holds it: never taken, held by a guest (that took it after
// another), or given up after a guest held it.
enum seat_state { SEAT_NEVER_TAKEN, SEAT_KEPT, SEAT_GIVEN_UP };

HostKeys keys_with(seat_state seat, const Token &ticket)
{
    HostKeys keys(code_key());
    if (seat == SEAT_NEVER_TAKEN)
        return keys;
    keys.keep_seat(token_of(200));
    keys.keep_seat(ticket);
    if (seat == SEAT_GIVEN_UP)
        keys.free_seat();
    return keys;
}

// ENet answers a knock only with the invite's tag, the tag of the seat's ticket while the
// seat is kept, or this game's plain knock from the host's own network; everything else is
// dropped before ENet gives it any room.
TEST(Admission, WhichKnocksENetMayAnswer)
{
    const Token ticket = token_of(100);
    const uint32_t plain = connect_data(NET_PROTOCOL_VERSION);
    const uint32_t other_program = 0x47455420;
    const struct {
        const char *what;
        uint32_t data;
        IpAddress from;
        seat_state seat;
        knock_verdict verdict;
    } cases[] = {
        {"the invite's tag from the internet", knock_tag(code_key()), FROM_INTERNET, SEAT_NEVER_TAKEN, KNOCK_TAGGED},
        {"the invite's tag from home", knock_tag(code_key()), FROM_HOME, SEAT_NEVER_TAKEN, KNOCK_TAGGED},
        {"another code's tag", knock_tag(wrong_code_key()), FROM_INTERNET, SEAT_NEVER_TAKEN, KNOCK_DROPPED},
        {"the ticket's tag while the seat is kept", knock_tag(ticket_key(ticket)), FROM_INTERNET, SEAT_KEPT,
         KNOCK_TAGGED},
        {"the ticket's tag once the seat is given up", knock_tag(ticket_key(ticket)), FROM_INTERNET,
         SEAT_GIVEN_UP, KNOCK_DROPPED},
        {"the ticket's tag before any seat", knock_tag(ticket_key(ticket)), FROM_INTERNET, SEAT_NEVER_TAKEN,
         KNOCK_DROPPED},
        {"the guest before's ticket", knock_tag(ticket_key(token_of(200))), FROM_INTERNET, SEAT_KEPT, KNOCK_DROPPED},
        {"a plain knock from home", plain, FROM_HOME, SEAT_NEVER_TAKEN, KNOCK_PLAIN},
        {"a plain knock from loopback", plain, FROM_LOOPBACK, SEAT_KEPT, KNOCK_PLAIN},
        {"a plain knock from the internet", plain, FROM_INTERNET, SEAT_NEVER_TAKEN, KNOCK_DROPPED},
        // Let in so that it hears which versions the two machines run.
        {"another version's plain knock from home", connect_data(NET_PROTOCOL_VERSION + 1), FROM_HOME,
         SEAT_NEVER_TAKEN, KNOCK_PLAIN},
        {"another program from home", other_program, FROM_HOME, SEAT_NEVER_TAKEN, KNOCK_DROPPED},
        {"another program from the internet", other_program, FROM_INTERNET, SEAT_NEVER_TAKEN, KNOCK_DROPPED},
        {"the invite's tag over IPv6", knock_tag(code_key()), FROM_INTERNET_IPV6, SEAT_NEVER_TAKEN, KNOCK_TAGGED},
        {"a plain knock over IPv6 from home", plain, FROM_HOME_IPV6, SEAT_NEVER_TAKEN, KNOCK_PLAIN},
        {"a plain knock over IPv6 from the link", plain, FROM_LINK_IPV6, SEAT_NEVER_TAKEN, KNOCK_PLAIN},
        {"a plain knock over IPv6 from the internet", plain, FROM_INTERNET_IPV6, SEAT_NEVER_TAKEN, KNOCK_DROPPED},
    };
    for (const auto &c : cases)
        EXPECT_EQ(knock_admitted(c.data, c.from, keys_with(c.seat, ticket)), c.verdict) << c.what;
}

// Plain knocks from the host's own network never take the last ROOM_FOR_TAGS slots; a
// knock with a tag takes any free slot, and has one made for it when none is free.
TEST(Admission, RoomForAKnock)
{
    const std::size_t slots = 16;
    const struct {
        knock_verdict knock;
        std::size_t taken;
        room_verdict room;
    } cases[] = {
        {KNOCK_PLAIN, 0, ROOM_FREE},
        {KNOCK_PLAIN, slots - ROOM_FOR_TAGS - 1, ROOM_FREE},
        {KNOCK_PLAIN, slots - ROOM_FOR_TAGS, ROOM_NONE},
        {KNOCK_PLAIN, slots, ROOM_NONE},
        {KNOCK_TAGGED, slots - ROOM_FOR_TAGS, ROOM_FREE},
        {KNOCK_TAGGED, slots - 1, ROOM_FREE},
        {KNOCK_TAGGED, slots, ROOM_TO_MAKE},
        {KNOCK_DROPPED, 0, ROOM_NONE},
    };
    for (const auto &c : cases)
        EXPECT_EQ(room_for(c.knock, c.taken, slots), c.room) << "knock " << c.knock << ", " << c.taken << " taken";
}

// A proof holds only with the key it claims, over this knock's own challenge, for the kind
// of greeting it follows: the invite code (or a place on the host's network) for a join
// while the seat is free, the ticket of the kept seat for a return.
TEST(Admission, TheHostsAnswerToAProof)
{
    const Token challenge = token_of(1), earlier_challenge = token_of(50);
    const Token ticket = token_of(100);
    const ProofKey &code = code_key(), &wrong_code = wrong_code_key();
    const ProofKey seat = ticket_key(ticket), wrong_seat = ticket_key(token_of(150));
    const auto proof = [](const Token &over, uint8_t kind, const ProofKey *key) {
        return encode_message(proof_of(over, kind, key));
    };
    const std::string stranger = "11.0.3.9";
    const std::string claimed = "Refused a player from " + stranger + " who claimed player 2's seat";
    // A proof without a code from a sender that never read the challenge: an older game's,
    // with no MAC at all, or one over a challenge it made up.
    Message blind = proof_of(challenge, HELLO_JOIN, nullptr);
    blind.mac = Mac{};
    const Bytes unheard = encode_message(blind);
    const struct {
        const char *what;
        uint8_t kind;              // of the HELLO the proof follows
        Bytes packet;
        seat_state seat;
        IpAddress from;
        greeting_verdict verdict;
        refusal_reason reason;     // when refused
        std::string news;
    } cases[] = {
        {"join with the code", HELLO_JOIN, proof(challenge, HELLO_JOIN, &code), SEAT_NEVER_TAKEN, FROM_INTERNET,
         GREETING_WELCOME, {}, ""},
        {"join with the code after another guest", HELLO_JOIN, proof(challenge, HELLO_JOIN, &code), SEAT_GIVEN_UP,
         FROM_INTERNET, GREETING_WELCOME, {}, ""},
        {"join with a wrong code", HELLO_JOIN, proof(challenge, HELLO_JOIN, &wrong_code), SEAT_NEVER_TAKEN,
         FROM_INTERNET, GREETING_REFUSED, REFUSED_NOT_INVITED, "Refused a wrong invite code from " + stranger},
        {"a proof over an earlier challenge", HELLO_JOIN, proof(earlier_challenge, HELLO_JOIN, &code),
         SEAT_NEVER_TAKEN, FROM_INTERNET, GREETING_REFUSED, REFUSED_NOT_INVITED,
         "Refused a wrong invite code from " + stranger},
        {"join without a code from home", HELLO_JOIN, proof(challenge, HELLO_JOIN, nullptr), SEAT_NEVER_TAKEN,
         FROM_HOME, GREETING_WELCOME, {}, ""},
        {"join without a code, no MAC, from home", HELLO_JOIN, unheard, SEAT_NEVER_TAKEN, FROM_HOME,
         GREETING_FOREIGN, {}, ""},
        {"join without a code over another challenge, from loopback", HELLO_JOIN,
         proof(earlier_challenge, HELLO_JOIN, nullptr), SEAT_NEVER_TAKEN, FROM_LOOPBACK, GREETING_FOREIGN, {}, ""},
        {"join without a code from the internet", HELLO_JOIN, proof(challenge, HELLO_JOIN, nullptr),
         SEAT_NEVER_TAKEN, FROM_INTERNET, GREETING_REFUSED, REFUSED_NOT_INVITED,
         "Refused a player without the invite code from " + stranger},
        {"join without a code from home over IPv6", HELLO_JOIN, proof(challenge, HELLO_JOIN, nullptr),
         SEAT_NEVER_TAKEN, FROM_HOME_IPV6, GREETING_WELCOME, {}, ""},
        {"join without a code from the internet over IPv6", HELLO_JOIN, proof(challenge, HELLO_JOIN, nullptr),
         SEAT_NEVER_TAKEN, FROM_INTERNET_IPV6, GREETING_REFUSED, REFUSED_NOT_INVITED,
         "Refused a player without the invite code from 2001:db8:3::9"},
        {"join with the code while the seat is kept", HELLO_JOIN, proof(challenge, HELLO_JOIN, &code), SEAT_KEPT,
         FROM_INTERNET, GREETING_REFUSED, REFUSED_BUSY, ""},
        {"return with the ticket", HELLO_RETURN, proof(challenge, HELLO_RETURN, &seat), SEAT_KEPT, FROM_INTERNET,
         GREETING_RETURN, {}, ""},
        {"return with a wrong ticket", HELLO_RETURN, proof(challenge, HELLO_RETURN, &wrong_seat), SEAT_KEPT,
         FROM_INTERNET, GREETING_REFUSED, REFUSED_NOT_INVITED, claimed},
        {"return by the invite code", HELLO_RETURN, proof(challenge, HELLO_RETURN, &code), SEAT_KEPT,
         FROM_INTERNET, GREETING_REFUSED, REFUSED_NOT_INVITED, claimed},
        {"return with a join's proof", HELLO_RETURN, proof(challenge, HELLO_JOIN, &seat), SEAT_KEPT, FROM_INTERNET,
         GREETING_REFUSED, REFUSED_NOT_INVITED, claimed},
        {"return without a key from home", HELLO_RETURN, proof(challenge, HELLO_RETURN, nullptr), SEAT_KEPT,
         FROM_HOME, GREETING_REFUSED, REFUSED_NOT_INVITED, "Refused a player from 192.168.1.20 who claimed player 2's seat"},
        // The seat was given up while the guest proved: it is told so, as at its HELLO.
        {"return when the seat is given up", HELLO_RETURN, proof(challenge, HELLO_RETURN, &seat), SEAT_GIVEN_UP,
         FROM_INTERNET, GREETING_REFUSED, REFUSED_GONE, ""},
        {"a greeting again instead of a proof", HELLO_JOIN, encode_message(of_type(MSG_HELLO)), SEAT_NEVER_TAKEN,
         FROM_HOME, GREETING_FOREIGN, {}, ""},
        {"another program's bytes", HELLO_JOIN, {'G', 'E', 'T', ' ', '/'}, SEAT_NEVER_TAKEN, FROM_HOME,
         GREETING_FOREIGN, {}, ""},
    };
    for (const auto &c : cases) {
        Message hello = of_type(MSG_HELLO);
        hello.kind = c.kind;
        const GreetingAnswer answer = answer_proof(c.packet.data(), c.packet.size(), hello, challenge,
                                                   keys_with(c.seat, ticket), c.from);
        EXPECT_EQ(answer.verdict, c.verdict) << c.what;
        if (c.verdict == GREETING_REFUSED) {
            EXPECT_EQ(int(answer.reason), int(c.reason)) << c.what;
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
    Message not_invited = of_type(MSG_REFUSED);
    not_invited.reason = REFUSED_NOT_INVITED;
    Message gone = of_type(MSG_REFUSED);
    gone.reason = REFUSED_GONE;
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
        {"not invited", not_invited,
         "The host lets in only a player with its invite code: check the code with the host"},
        {"seat given up", gone, "Player 1 no longer keeps player 2's seat"},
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

// Each stranger's address is named once while it is among the last STRANGERS_REMEMBERED
// named, and never two within STRANGER_NEWS_MS, whatever sources a forger makes up.
TEST(Admission, StrangersNamedOnceAndNotTooOften)
{
    Strangers strangers;
    const uint32_t start = UINT32_MAX - 100;   // ENet's clock wraps meanwhile
    EXPECT_TRUE(strangers.to_name(FROM_INTERNET, start));
    EXPECT_FALSE(strangers.to_name(FROM_INTERNET, start + 5000)) << "named twice";
    EXPECT_FALSE(strangers.to_name(IpAddress::ipv4(INTERNET_IPV4 + 1), start + STRANGER_NEWS_MS - 1))
        << "two within a second";
    EXPECT_TRUE(strangers.to_name(IpAddress::ipv4(INTERNET_IPV4 + 1), start + STRANGER_NEWS_MS));

    // Enough others to push the first out of memory: it is named again.
    uint32_t now = start + STRANGER_NEWS_MS;
    for (uint32_t i = 2; i <= STRANGERS_REMEMBERED; ++i) {
        now += STRANGER_NEWS_MS;
        ASSERT_TRUE(strangers.to_name(IpAddress::ipv4(INTERNET_IPV4 + i), now)) << i;
    }
    now += STRANGER_NEWS_MS;
    EXPECT_FALSE(strangers.to_name(IpAddress::ipv4(INTERNET_IPV4 + STRANGERS_REMEMBERED), now))
        << "the last named is remembered";
    EXPECT_TRUE(strangers.to_name(FROM_INTERNET, now)) << "more than STRANGERS_REMEMBERED were remembered";
}

// A source that sends more than WRONG_TAGS_LIMIT wrong tags in a minute is ignored for a
// minute, and its minute then begins afresh; others go on being answered; a flood of
// forged sources pushes out none that is ignored.
TEST(Admission, SourcesThatGuessAtTheTag)
{
    const IpAddress guesser = FROM_INTERNET, other = IpAddress::ipv4(INTERNET_IPV4 + 1);
    const uint32_t start = UINT32_MAX - 1000;   // ENet's clock wraps meanwhile
    WrongTags tags;
    for (int i = 0; i < WRONG_TAGS_LIMIT; ++i)
        tags.count(guesser, start + i);
    EXPECT_FALSE(tags.ignored(guesser, start + 100)) << "ignored at the limit";

    // A minute later the count began afresh.
    WrongTags slow = tags;
    slow.count(guesser, start + WRONG_TAGS_MS);
    EXPECT_FALSE(slow.ignored(guesser, start + WRONG_TAGS_MS)) << "the minute never ended";

    const uint32_t over = start + 200;
    tags.count(guesser, over);
    EXPECT_TRUE(tags.ignored(guesser, over));
    EXPECT_FALSE(tags.ignored(other, over));
    for (uint32_t i = 0; i < 4 * WRONG_TAG_SOURCES; ++i)
        tags.count(IpAddress::ipv4(0x0c000000 + i), over + 1);
    EXPECT_TRUE(tags.ignored(guesser, over + WRONG_TAGS_MS - 1)) << "pushed out by forged sources";
    EXPECT_FALSE(tags.ignored(guesser, over + WRONG_TAGS_MS)) << "ignored for more than a minute";
    for (int i = 0; i < WRONG_TAGS_LIMIT; ++i)
        tags.count(guesser, over + WRONG_TAGS_MS + 1);
    EXPECT_FALSE(tags.ignored(guesser, over + WRONG_TAGS_MS + 1)) << "the old count was kept";
}

// Over IPv6 a sender picks any address of its /64: its wrong tags count together, and
// another /64 is answered still.
TEST(Admission, AnIpv6GuesserIsCountedByItsSlash64)
{
    WrongTags tags;
    Ipv6Bytes guesser = FROM_INTERNET_IPV6.bytes;
    for (int i = 0; i <= WRONG_TAGS_LIMIT; ++i) {
        guesser[15] = static_cast<uint8_t>(i);
        guesser[8] = static_cast<uint8_t>(i);
        tags.count(IpAddress::ipv6(guesser), 1000);
    }
    EXPECT_TRUE(tags.ignored(FROM_INTERNET_IPV6, 1001)) << "a new address of the /64 was a new source";
    EXPECT_FALSE(tags.ignored(ipv6_of("2001:db8:4::9"), 1001)) << "another /64 was ignored with it";
}

} // namespace
