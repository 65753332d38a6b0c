// The network messages: each type's bytes both ways, and every way a packet can be
// wrong (short, long, unknown, out of range, not finite) refused by the one decoder.
#include <gtest/gtest.h>

#include "constants.h"
#include "net_protocol.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Passes the vector's own length, so a case's byte count is exactly what the decoder is told; the
// empty case reaches it as length zero.
bool decode(const Bytes &bytes, Message &message)
{
    return decode_message(bytes.data(), bytes.size(), message);
}

// Fields a test does not set keep the defaults of Message. The layout test leans on this: it sets
// no version, yet expects NET_PROTOCOL_VERSION in the bytes.
Message of_type(message_type type)
{
    Message message;
    message.type = type;
    return message;
}

TEST(NetProtocol, WireLayoutIsBigEndian)
{
    Message fire = of_type(MSG_FIRE);
    fire.values = {50.0f, -2.5f, 180.0f};
    // 50 = 0x42480000, -2.5 = 0xC0200000, 180 = 0x43340000.
    EXPECT_EQ(encode_message(fire), (Bytes{7, 0x42, 0x48, 0, 0, 0xC0, 0x20, 0, 0, 0x43, 0x34, 0, 0}));
    // The greetings keep their prefix (type, magic, version); what follows is this version's.
    Message hello = of_type(MSG_HELLO);
    hello.kind = HELLO_RETURN;
    // Four different bytes, so a count written in the wrong order cannot match: big-endian gives
    // 1, 2, 3, 4.
    hello.count = 0x01020304;
    EXPECT_EQ(encode_message(hello),
              (Bytes{1, 'R', 'V', 'D', 'R', 0, NET_PROTOCOL_VERSION, HELLO_RETURN, 1, 2, 3, 4}));
    Message welcome = of_type(MSG_WELCOME);
    // Marking the first and last of the 16 token bytes pins both ends of the token: it starts
    // right after the version, and the four bytes of the count follow it directly.
    welcome.token[0] = 0xAA;
    welcome.token[15] = 0xBB;
    welcome.count = 7;
    EXPECT_EQ(encode_message(welcome), (Bytes{2, 'R', 'V', 'D', 'R', 0, NET_PROTOCOL_VERSION, 0xAA, 0, 0,
                                              0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xBB, 0, 0, 0, 7}));
}

// Every version reads a greeting's prefix the same way, so that a greeting of any other
// version, longer or not, is refused by its version rather than taken for noise.
TEST(NetProtocol, GreetingsOfOtherVersionsAreReadUpToTheirVersion)
{
    // The version is compared only in rows that decode; in the others its 0 is a filler.
    struct Case {
        const char *what;
        Bytes bytes;
        bool decoded;
        uint16_t version;
    };
    // The version bytes differ, so their order shows: 0x01, 0x02 must read as 0x0102, not 0x0201.
    const Bytes later_hello = {MSG_HELLO, 'R', 'V', 'D', 'R', 0x01, 0x02, 9, 9, 9, 9, 9, 9, 9, 9};
    // A greeting of another version may have any length from the end of its version up to
    // MAX_PACKET_SIZE, while one of this version must fit exactly: a hello is 12 bytes (type, 4 of
    // magic, 2 of version, kind, 4 of count), so 13 and 8 are refused. A refusal has no magic and
    // holds its version in bytes 2 and 3. The rows with versions 2, 7, 9 and 0x0102 only test this
    // while NET_PROTOCOL_VERSION is none of these. An aim gets no such leeway: 14 bytes instead of
    // 13 fail.
    const Case cases[] = {
        {"later hello, longer", later_hello, true, 0x0102},
        {"later welcome, longer", {MSG_WELCOME, 'R', 'V', 'D', 'R', 0, 7, 1, 2, 3}, true, 7},
        {"later refusal, longer", {MSG_REFUSED, REFUSED_BUSY, 0, 9, 0, 0}, true, 9},
        {"older hello, shorter than ours", {MSG_HELLO, 'R', 'V', 'D', 'R', 0, 2}, true, 2},
        {"later hello as long as a packet may be",
         [] { Bytes b = {MSG_HELLO, 'R', 'V', 'D', 'R', 0, 9}; b.resize(MAX_PACKET_SIZE, 0); return b; }(),
         true, 9},
        {"later hello longer than any packet",
         [] { Bytes b = {MSG_HELLO, 'R', 'V', 'D', 'R', 0, 9}; b.resize(MAX_PACKET_SIZE + 1, 0); return b; }(),
         false, 0},
        {"this version's hello with a byte more",
         {MSG_HELLO, 'R', 'V', 'D', 'R', 0, NET_PROTOCOL_VERSION, 0, 0, 0, 0, 0, 0}, false, 0},
        {"this version's hello without its count", {MSG_HELLO, 'R', 'V', 'D', 'R', 0, NET_PROTOCOL_VERSION, 0},
         false, 0},
        {"another program's longer greeting", {MSG_HELLO, 'H', 'T', 'T', 'P', 0, 9, 1, 1}, false, 0},
        {"greeting cut inside its version", {MSG_WELCOME, 'R', 'V', 'D', 'R', 0}, false, 0},
        {"a later version's longer aim", {MSG_AIM, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false, 0},
    };
    for (const Case &c : cases) {
        Message got;
        // ASSERT rather than EXPECT, because the version read below means nothing if the decoding
        // went the wrong way.
        ASSERT_EQ(decode(c.bytes, got), c.decoded) << c.what;
        if (c.decoded) {
            EXPECT_EQ(got.version, c.version) << c.what;
        }
    }
}

// The version sits in the low 16 bits, and knock_is_ours accepts differing values there, so a
// player with another version still gets connected and can be told why the game is refused.
TEST(NetProtocol, KnocksCarryTheMagicAndVersion)
{
    EXPECT_TRUE(knock_is_ours(connect_data(NET_PROTOCOL_VERSION)));
    EXPECT_TRUE(knock_is_ours(connect_data(0xffff))) << "another version is refused by words";
    EXPECT_EQ(connect_data(NET_PROTOCOL_VERSION) & 0xffff, NET_PROTOCOL_VERSION);
    EXPECT_FALSE(knock_is_ours(0)) << "ENet's own default";
    EXPECT_FALSE(knock_is_ours(0x48545450));
}

// Encodes, decodes and encodes again, then compares the bytes, which covers what is on the wire
// without comparing Message field by field. A field that the encoder left out would slip through,
// so some fields with values of their own are also checked directly at the end.
TEST(NetProtocol, EveryTypeComesBackAsSent)
{
    Message hello = of_type(MSG_HELLO);
    // The kind and count stay at their defaults, so the second encoding matches even if the
    // decoder stops at the version of a foreign greeting.
    hello.version = 0x1234;
    Message refused = of_type(MSG_REFUSED);
    refused.reason = REFUSED_BUSY;
    refused.version = 7;
    Message match = of_type(MSG_MATCH);
    match.choice = CHOICE_BEST_OF_FIVE;
    // The largest number that fits the two bytes a match number has on the wire.
    match.match = 65535;
    Message round = of_type(MSG_ROUND);
    round.round = {-16.5f, 7.25f, 9.0f, 14.75f, 6.49f};
    Message aim = of_type(MSG_AIM);
    aim.values = {10.0f, 89.9f, 269.9f};
    Message end = of_type(MSG_SHOT_END);
    end.end = {1.5f, -5.25f, 3.0f, PLAYER1_EXPL, 1};
    Message abandon = of_type(MSG_ABANDON);
    abandon.match = 3;
    Message game_end = of_type(MSG_GAME_END);
    game_end.match = 3;
    game_end.outcome = 2;   // player 2 won
    Message challenge = of_type(MSG_CHALLENGE);
    challenge.token.fill(0x5A);
    Message proof = of_type(MSG_PROOF);
    proof.with_code = 1;
    proof.mac.fill(0xC3);
    Message received = of_type(MSG_RECEIVED);
    received.count = 123456;
    Message not_invited = of_type(MSG_REFUSED);
    not_invited.reason = REFUSED_NOT_INVITED;

    for (const Message &sent : {hello, of_type(MSG_WELCOME), refused, match, round, aim, end,
                                abandon, of_type(MSG_RESULT_DONE), game_end, challenge, proof,
                                received, not_invited}) {
        const Bytes bytes = encode_message(sent);
        EXPECT_LE(bytes.size(), MAX_MESSAGE_SIZE);
        Message got;
        ASSERT_TRUE(decode(bytes, got)) << int(sent.type);
        EXPECT_EQ(encode_message(got), bytes) << int(sent.type);
        EXPECT_EQ(got.type, sent.type);
    }
    // One Message serves all the checks below, so each may read only fields that the message just
    // decoded carries.
    Message got;
    ASSERT_TRUE(decode(encode_message(round), got));
    EXPECT_EQ(got.round.player2_z, 14.75f);
    // Exact equality holds although 6.49 has no exact binary form, because the bits of the float
    // travel unchanged.
    EXPECT_EQ(got.round.wall_height, 6.49f);
    ASSERT_TRUE(decode(encode_message(end), got));
    EXPECT_EQ(got.end.y, -5.25f);
    EXPECT_EQ(got.end.result, 1);
    ASSERT_TRUE(decode(encode_message(hello), got));
    EXPECT_EQ(got.version, 0x1234) << "another version still decodes, for the handshake to refuse";
    ASSERT_TRUE(decode(encode_message(proof), got));
    EXPECT_EQ(got.mac, proof.mac);
    ASSERT_TRUE(decode(encode_message(received), got));
    EXPECT_EQ(got.count, 123456u);
}

// Overwrites four bytes from position at with the float's bits, highest byte first: i = 0 shifts
// by 24, i = 3 by 0. The packet is taken by value, so the caller's stays intact for the next case.
// There is no bounds check: at + 4 must not exceed the packet's size.
Bytes with_float(Bytes bytes, std::size_t at, float value)
{
    uint32_t bits;
    // Copying the bytes is the defined way to see a float's bits; reading it through a uint32_t
    // pointer would break the aliasing rules.
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(bits >> (24 - 8 * i));
    return bytes;
}

// Most rows spoil a packet in a single way, so that a refusal points to the rule named in the row.
TEST(NetProtocol, MalformedPacketsAreRefused)
{
    Message aim_message = of_type(MSG_AIM);
    aim_message.values = {50, 30, 0};
    // Thirteen bytes: the type, then power at 1, elevation at 5 and turn at 9, the offsets given
    // to with_float below.
    const Bytes aim = encode_message(aim_message);
    Message end_message = of_type(MSG_SHOT_END);
    end_message.end = {0, 0, 0, BULLET_EXPL, 0};
    // Fifteen bytes: the type, three floats at 1, 5 and 9, the explosion at 13 and the result at
    // 14.
    const Bytes end = encode_message(end_message);
    const Bytes hello = encode_message(of_type(MSG_HELLO));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    struct Case {
        const char *what;
        Bytes bytes;
    };
    // Bytes(16, MSG_CHALLENGE) needs its round brackets: it makes 16 bytes that all hold the type,
    // one short of a type and a 16-byte token. In braces it would be a packet of two bytes.
    const Case cases[] = {
        {"empty", {}},
        {"type 0", {0}},
        {"type past the last", {MSG_LAST + 1}},
        {"hello of no kind", {MSG_HELLO, 'R', 'V', 'D', 'R', 0, NET_PROTOCOL_VERSION, 2, 0, 0, 0, 0}},
        {"proof neither with nor without a code", [] { Bytes b(34, 0); b[0] = MSG_PROOF; b[1] = 2; return b; }()},
        {"short challenge", Bytes(16, MSG_CHALLENGE)},
        {"refusal for a reason no version has", {MSG_REFUSED, REFUSED_GONE + 1, 0, NET_PROTOCOL_VERSION}},
        {"game won by player 3", {MSG_GAME_END, 0, 1, 3}},
        {"short aim", Bytes(aim.begin(), aim.end() - 1)},
        {"aim with a byte more", [&] { Bytes b = aim; b.push_back(0); return b; }()},
        {"oversized", Bytes(MAX_MESSAGE_SIZE + 1, MSG_ROUND)},
        {"round with nothing after the type", {MSG_ROUND}},
        {"result done with a payload", {MSG_RESULT_DONE, 0}},
        {"greeting of another program", {MSG_HELLO, 'H', 'T', 'T', 'P', 0, 1}},
        {"refusal for no reason", {MSG_REFUSED, 0, 0, 1}},
        {"match of no kind", {MSG_MATCH, CHOICE_EXIT, 0, 1}},
        {"match of kind 4", {MSG_MATCH, 4, 0, 1}},
        {"explosion 3", [&] { Bytes b = end; b[13] = 3; return b; }()},
        {"result 2", [&] { Bytes b = end; b[14] = 2; return b; }()},
        {"power NaN", with_float(aim, 1, nan)},
        {"elevation infinite", with_float(aim, 5, inf)},
        {"turn minus infinity", with_float(aim, 9, -inf)},
        {"burst at NaN", with_float(end, 5, nan)},
    };
    for (const Case &c : cases) {
        // A new Message for each case, so nothing read from one packet carries over to the next.
        Message got;
        EXPECT_FALSE(decode(c.bytes, got)) << c.what;
    }
}

// Player 2's version is the first argument, player 1's the second; swapping them would blame the
// wrong player.
TEST(NetProtocol, HandshakeNamesBothVersions)
{
    EXPECT_EQ(version_refusal(NET_PROTOCOL_VERSION, NET_PROTOCOL_VERSION), "");
    EXPECT_EQ(version_refusal(2, 1), "Player 2 runs network version 2, player 1 runs version 1");
}

TEST(NetProtocol, PanelBounds)
{
    const TurnBounds p1 = PLAYER1_AIMING.bounds, p2 = PLAYER2_AIMING.bounds;
    struct Case {
        AimValues values;
        TurnBounds bounds;
        bool allowed;
    };
    // Rows sit on both sides of each limit: power 70 passes and 70.2 fails, elevation 14.9 passes
    // and 14.7 fails. The turn depends on the bounds handed in: 180 passes with p2 and fails with
    // p1 at the same power and elevation.
    const Case cases[] = {
        {{50, 30, 0}, p1, true},
        {{50, 30, 180}, p2, true},
        {{10.0f, 14.9f, -90.0f}, p1, true},
        {{70.0f, 90.0f, 90.0f}, p1, true},
        {{50, 30, 270.0f}, p2, true},
        {{70.2f, 30, 0}, p1, false},
        {{9.8f, 30, 0}, p1, false},
        {{50, 14.7f, 0}, p1, false},
        {{50, 90.2f, 0}, p1, false},
        {{50, 30, 180}, p1, false},
        {{50, 30, 0}, p2, false},
        {{50, 30, 89.0f}, p2, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(panel_can_show(c.values, c.bounds), c.allowed)
            << c.values.power << " " << c.values.alpha << " " << c.values.theta;
}

// Once the greeting is done each side says only its own part: the host decides rounds,
// shots and games, the guest asks to abandon, and each aims only its own cannon, with
// values its own panel can show.
TEST(NetProtocol, WhoMaySayWhatOnceGreeted)
{
    const auto aim = [](message_type type, AimValues values) {
        Message m = of_type(type);
        m.values = values;
        return m;
    };
    // Turn 0 lies only within player 1's bounds and 180 only within player 2's, so the values
    // alone tell whose cannon is meant.
    const AimValues player1_aim = {50, 30, 0}, player2_aim = {50, 30, 180};
    const struct {
        const char *what;
        Message message;
        bool from_host, from_guest;
    } cases[] = {
        {"hello", of_type(MSG_HELLO), false, false},
        {"welcome", of_type(MSG_WELCOME), false, false},
        {"refused", of_type(MSG_REFUSED), false, false},
        {"challenge", of_type(MSG_CHALLENGE), false, false},
        {"proof", of_type(MSG_PROOF), false, false},
        {"match", of_type(MSG_MATCH), true, true},
        {"result done", of_type(MSG_RESULT_DONE), true, true},
        {"round", of_type(MSG_ROUND), true, false},
        {"shot end", of_type(MSG_SHOT_END), true, false},
        {"game end", of_type(MSG_GAME_END), true, false},
        {"abandon", of_type(MSG_ABANDON), false, true},
        {"player 1's aim", aim(MSG_AIM, player1_aim), true, false},
        {"player 1's shot", aim(MSG_FIRE, player1_aim), true, false},
        {"player 2's aim", aim(MSG_AIM, player2_aim), false, true},
        {"player 2's shot", aim(MSG_FIRE, player2_aim), false, true},
        {"player 1's shot, too strong", aim(MSG_FIRE, {70.3f, 30, 0}), false, false},
        {"player 2's aim, too low", aim(MSG_AIM, {50, 14.7f, 180}), false, false},
    };
    // Each message is tried from both sides; the first argument is true for the host. The last two
    // rows fail even from the cannon's own player, as 70.3 is too much power and 14.7 too low.
    for (const auto &c : cases) {
        EXPECT_EQ(message_allowed(true, c.message), c.from_host) << c.what << " from the host";
        EXPECT_EQ(message_allowed(false, c.message), c.from_guest) << c.what << " from the guest";
    }
}

} // namespace
