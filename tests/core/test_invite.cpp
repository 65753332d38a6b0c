// Invite codes: round trips of address, port and secret, what a player may type differently, every mistyped symbol,
// and the lengths and characters no code has; the long codes that carry an IPv6 address
// too; the addresses the internet cannot reach; the reply code with the guest's outside
// address and its address on its own network, and its long kind with the guest's IPv6.
#include <gtest/gtest.h>

#include "invite.h"

#include <cctype>
#include <string>
#include <vector>

namespace {

const char ALPHABET[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

InviteAddress address_of(const char *ip, int port, uint64_t secret, bool reply_needed = false)
{
    InviteAddress address;
    EXPECT_TRUE(read_ipv4(ip, address.ip)) << ip;
    address.port = static_cast<uint16_t>(port);
    address.secret = secret;
    address.reply_needed = reply_needed;
    return address;
}

Ipv6Bytes ipv6_of(const char *text)
{
    Ipv6Bytes bytes{};
    EXPECT_TRUE(read_ipv6(text, bytes)) << text;
    return bytes;
}

InviteAddress with_ipv6(InviteAddress address, const char *ipv6, int port)
{
    address.has_ipv6 = true;
    address.ipv6 = ipv6_of(ipv6);
    address.ipv6_port = static_cast<uint16_t>(port);
    return address;
}

const InviteAddress SAMPLES[] = {
    address_of("11.0.0.1", 4977, 0x5a3c91e07bULL),
    address_of("0.0.0.0", 1, 0),
    address_of("255.255.255.255", 65535, INVITE_SECRET_MASK),
    address_of("203.0.113.77", 4978, 1),
    address_of("81.2.69.160", 20000, 0x8000000000ULL),
    address_of("1.2.3.4", 65534, 0x123456789aULL),
    // Hosts whose routers open nothing: their guests answer with a reply code.
    address_of("11.0.0.1", 4977, 0x5a3c91e07bULL, true),
    address_of("255.255.255.255", 65535, INVITE_SECRET_MASK, true),
};

// Hosts with a global IPv6 address, beside an IPv4 route or without one (address and
// port 0), at the edges of the global block.
const InviteAddress IPV6_SAMPLES[] = {
    with_ipv6(address_of("11.0.0.1", 4977, 0x5a3c91e07bULL, true), "2001:db8::10", 4977),
    with_ipv6(address_of("0.0.0.0", 0, INVITE_SECRET_MASK), "2001:db8:1:2::abcd", 1),
    with_ipv6(address_of("255.255.255.255", 65535, 0, true),
              "3fff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", 65535),
    with_ipv6(address_of("81.2.69.160", 20000, 1), "2000::", 40001),
};

// Every code, short and long, that the typing tests below spoil.
std::vector<std::string> every_sample_code()
{
    std::vector<std::string> codes;
    for (const InviteAddress &sample : SAMPLES)
        codes.push_back(encode_invite(sample));
    for (const InviteAddress &sample : IPV6_SAMPLES)
        codes.push_back(encode_invite(sample));
    return codes;
}

TEST(Invite, RoundTripsInTwentyThreeCharacters)
{
    for (const InviteAddress &sample : SAMPLES) {
        const std::string code = encode_invite(sample);
        ASSERT_EQ(code.size(), 23u) << code;
        for (const int dash : {4, 9, 14, 19})
            EXPECT_EQ(code[dash], '-') << code;
        InviteAddress back;
        ASSERT_EQ(decode_invite(code, back), INVITE_OK) << code;
        EXPECT_EQ(back.ip, sample.ip) << code;
        EXPECT_EQ(back.port, sample.port) << code;
        EXPECT_EQ(back.secret, sample.secret) << code;
        EXPECT_EQ(back.reply_needed, sample.reply_needed) << code;
    }
    // Two hosts at one address and port differ by their secrets alone.
    EXPECT_NE(encode_invite(address_of("11.0.0.1", 4977, 1)), encode_invite(address_of("11.0.0.1", 4977, 2)));
}

// One code written out as a host gave it: an encoder and a decoder changed together would
// still round-trip, but no longer read the codes already out there.
TEST(Invite, ReadsACodeAsHostsGiveIt)
{
    const char *const code = "0B00-0024-VJB8-Y93R-3V9";
    const InviteAddress sample = address_of("11.0.0.1", 4978, 0x5a3c91e07bULL);
    EXPECT_EQ(encode_invite(sample), code);
    InviteAddress back;
    ASSERT_EQ(decode_invite(code, back), INVITE_OK);
    EXPECT_EQ(back.ip, sample.ip);
    EXPECT_EQ(back.port, 4978);
    EXPECT_EQ(back.secret, 0x5a3c91e07bULL);
    EXPECT_FALSE(back.reply_needed);
}

// A host with IPv6 gives 48 symbols, 59 characters with the dashes every four; a code
// read back says whether it carried IPv6, and a short one carries none.
TEST(Invite, LongCodesRoundTripInFiftyNineCharacters)
{
    for (const InviteAddress &sample : IPV6_SAMPLES) {
        const std::string code = encode_invite(sample);
        ASSERT_EQ(code.size(), 59u) << code;
        for (std::string::size_type dash = 4; dash < code.size(); dash += 5)
            EXPECT_EQ(code[dash], '-') << code;
        InviteAddress back;
        back.has_ipv6 = false;
        ASSERT_EQ(decode_invite(code, back), INVITE_OK) << code;
        EXPECT_TRUE(back.has_ipv6) << code;
        EXPECT_EQ(back.ipv6, sample.ipv6) << code;
        EXPECT_EQ(back.ipv6_port, sample.ipv6_port) << code;
        EXPECT_EQ(back.ip, sample.ip) << code;
        EXPECT_EQ(back.port, sample.port) << code;
        EXPECT_EQ(back.secret, sample.secret) << code;
        EXPECT_EQ(back.reply_needed, sample.reply_needed) << code;
    }
    // A code read into an address that held IPv6 before leaves none behind.
    InviteAddress back = IPV6_SAMPLES[0];
    ASSERT_EQ(decode_invite(encode_invite(SAMPLES[0]), back), INVITE_OK);
    EXPECT_FALSE(back.has_ipv6);
}

// A long code as a host gives it: 11.0.0.1 port 4978, [2001:db8::10] port 4978, asking
// for a reply code.
TEST(Invite, ReadsALongCodeAsHostsGiveIt)
{
    const char *const code = "45G0-0012-DS5M-F4HW-1XJ0-08DQ-0000-0000-0000-0000-0010-4VJ3";
    const InviteAddress sample =
        with_ipv6(address_of("11.0.0.1", 4978, 0x5a3c91e07bULL, true), "2001:db8::10", 4978);
    EXPECT_EQ(encode_invite(sample), code);
    InviteAddress back;
    ASSERT_EQ(decode_invite(code, back), INVITE_OK);
    EXPECT_EQ(ipv4_text(back.ip), "11.0.0.1");
    EXPECT_EQ(back.port, 4978);
    EXPECT_EQ(back.secret, 0x5a3c91e07bULL);
    EXPECT_TRUE(back.reply_needed);
    ASSERT_TRUE(back.has_ipv6);
    EXPECT_EQ(ip_text(IpAddress::ipv6(back.ipv6)), "2001:db8::10");
    EXPECT_EQ(back.ipv6_port, 4978);
}

// What a player reads aloud or types by hand: any case, no dashes, other dashes, spaces
// for dashes, and the letters that look like digits.
TEST(Invite, ReadsTheWaysAPlayerTypesIt)
{
    const InviteAddress sample = address_of("11.0.0.1", 4977, 0x1234567890ULL);
    const std::string code = encode_invite(sample);
    std::string lower, undashed, spaced, confused;
    for (const char c : code) {
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (c != '-')
            undashed += c;
        spaced += c == '-' ? ' ' : c;
        confused += c == '0' ? 'O' : c == '1' ? 'l' : c;
    }
    ASSERT_NE(confused, code) << "the sample code should hold a 0 or a 1";
    const std::string typed[] = {lower, undashed, confused,
                                 "-" + undashed.substr(0, 2) + "--" + undashed.substr(2) + "-",
                                 spaced, " " + code.substr(0, 5) + "  " + spaced.substr(5) + " "};
    for (const std::string &text : typed) {
        InviteAddress back;
        ASSERT_EQ(decode_invite(text, back), INVITE_OK) << text;
        EXPECT_EQ(back.ip, sample.ip) << text;
        EXPECT_EQ(back.port, sample.port) << text;
        EXPECT_EQ(back.secret, sample.secret) << text;
    }
    // I and L are both 1, O is 0, in either case.
    std::string with_i = undashed, with_o = undashed;
    for (char &c : with_i)
        if (c == '1')
            c = 'i';
    for (char &c : with_o)
        if (c == '0')
            c = 'o';
    InviteAddress back;
    EXPECT_EQ(decode_invite(with_i, back), INVITE_OK) << with_i;
    EXPECT_EQ(decode_invite(with_o, back), INVITE_OK) << with_o;
}

TEST(Invite, EveryMistypedSymbolIsCaught)
{
    for (const std::string &code : every_sample_code()) {
        for (std::string::size_type at = 0; at < code.size(); ++at) {
            if (code[at] == '-')
                continue;
            for (const char *typed = ALPHABET; *typed; ++typed) {
                if (*typed == code[at])
                    continue;
                std::string wrong = code;
                wrong[at] = *typed;
                InviteAddress back;
                EXPECT_EQ(decode_invite(wrong, back), INVITE_TYPO) << code << " -> " << wrong;
            }
        }
    }
}

TEST(Invite, SwappedNeighboursAreCaught)
{
    for (const std::string &sample_code : every_sample_code()) {
        std::string code;
        for (const char c : sample_code)
            if (c != '-')
                code += c;
        for (std::string::size_type at = 0; at + 1 < code.size(); ++at) {
            if (code[at] == code[at + 1])
                continue;
            std::string wrong = code;
            std::swap(wrong[at], wrong[at + 1]);
            InviteAddress back;
            EXPECT_EQ(decode_invite(wrong, back), INVITE_TYPO) << code << " -> " << wrong;
        }
    }
}

TEST(Invite, RefusesWhatNoCodeLooksLike)
{
    const std::string code = encode_invite(SAMPLES[0]);
    const std::string long_code = encode_invite(IPV6_SAMPLES[0]);
    const struct {
        std::string text;
        invite_problem problem;
    } cases[] = {
        {"", INVITE_LENGTH},
        {code.substr(0, 22), INVITE_LENGTH},
        {code + "0", INVITE_LENGTH},
        {code + code, INVITE_LENGTH},
        // A code of the old, shorter kind.
        {"2H09-2T04-VHC", INVITE_LENGTH},
        {code.substr(0, 22) + "U", INVITE_SYMBOL},
        // Dashes and spaces part the groups; a tab is no separator.
        {code.substr(0, 5) + "\t" + code.substr(5), INVITE_SYMBOL},
        // Spaces for dashes do not make a short code whole.
        {"2H09 2T04 VHC", INVITE_LENGTH},
        {code.substr(0, 22) + "*", INVITE_SYMBOL},
        // All-zero data says port 0, which no host has.
        {"0000-0000-0000-0000-000", INVITE_TYPO},
        // The long kind one symbol short and one too many.
        {long_code.substr(0, 58), INVITE_LENGTH},
        {long_code + "0", INVITE_LENGTH},
        // The IPv6 address of a code is one the internet reaches: a code that says otherwise
        // was mistyped in a way the check cannot see.
        {encode_invite(with_ipv6(SAMPLES[0], "::1", 4977)), INVITE_TYPO},
        {encode_invite(with_ipv6(SAMPLES[0], "::", 4977)), INVITE_TYPO},
        {encode_invite(with_ipv6(SAMPLES[0], "fe80::1", 4977)), INVITE_TYPO},
        {encode_invite(with_ipv6(SAMPLES[0], "fd00::2", 4977)), INVITE_TYPO},
        {encode_invite(with_ipv6(SAMPLES[0], "ff02::1", 4977)), INVITE_TYPO},
        {encode_invite(with_ipv6(SAMPLES[0], "::ffff:11.0.0.1", 4977)), INVITE_TYPO},
        {encode_invite(with_ipv6(SAMPLES[0], "4000::1", 4977)), INVITE_TYPO},
        {encode_invite(with_ipv6(SAMPLES[0], "2001:db8::10", 0)), INVITE_TYPO},
        // An IPv4 address without its port is no route.
        {encode_invite(with_ipv6(address_of("11.0.0.1", 0, 1), "2001:db8::10", 4977)), INVITE_TYPO},
    };
    for (const auto &c : cases) {
        InviteAddress back;
        EXPECT_EQ(decode_invite(c.text, back), c.problem) << c.text;
        EXPECT_FALSE(invite_problem_text(c.problem).empty());
    }
}

TEST(Invite, TellsCodesFromAddresses)
{
    const struct {
        const char *text;
        bool code;
    } cases[] = {
        {"2H09-2T04-VHC0-0000-000", true}, {"2h092t04vhc00000000", true},
        {"2H09-2T04-VHC0-0000-00", true},  {"localhost", false},
        {"192.168.1.20", false},           {"game-box.example.org", false},
        {"hostname:4977", false},          {"abcdefghijkl", false},
        {"raspberrypi", false},
        // The long kind, as shown and as typed; and IPv6 addresses, which have colons.
        {"45G0-0012-DS5M-F4HW-1XJ0-08DQ-0000-0000-0000-0000-0010-4VJ3", true},
        {"45g00012ds5mf4hw1xj008dq000000000000000000104vj3", true},
        {"2001:db8::10", false},           {"[2001:db8::10]:4977", false},
        {"::1", false},
        // No host's name has a space: whatever has one was meant as a code.
        {"2H09 2T04 VHC", true},           {"my host", true},
    };
    // A code one symbol short still has a code's dashes.
    for (const auto &c : cases)
        EXPECT_EQ(looks_like_invite(c.text), c.code) << c.text;
}

TEST(Invite, AddressesTheInternetCannotReach)
{
    const struct {
        const char *ip;
        bool unreachable;
    } cases[] = {
        {"10.1.2.3", true},      {"172.16.0.1", true},   {"172.31.255.255", true},
        {"172.32.0.1", false},   {"192.168.0.1", true},  {"100.64.0.1", true},
        {"100.128.0.1", false},  {"127.0.0.1", true},    {"169.254.1.1", true},
        {"198.51.100.7", true},  {"203.0.113.1", true},  {"192.0.2.1", true},
        {"0.1.2.3", true},       {"224.0.0.1", true},    {"255.255.255.255", true},
        {"11.0.0.1", false},     {"81.2.69.160", false}, {"8.8.8.8", false},
    };
    for (const auto &c : cases) {
        uint32_t ip = 0;
        ASSERT_TRUE(read_ipv4(c.ip, ip)) << c.ip;
        EXPECT_EQ(ipv4_unreachable_from_internet(ip), c.unreachable) << c.ip;
        EXPECT_EQ(ipv4_text(ip), c.ip);
    }
    for (const char *bad : {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1..2.3", "1.2.3.4 ", "a.b.c.d",
                            "0001.2.3.4"}) {
        uint32_t ip = 0;
        EXPECT_FALSE(read_ipv4(bad, ip)) << bad;
    }
}

// Where a punch may have come from across the guest's own network: both ends in one
// private or provider's block, never two blocks or the internet.
TEST(Invite, AddressesInOneBlock)
{
    const struct {
        const char *a, *b;
        bool together;
    } cases[] = {
        {"192.168.1.2", "192.168.7.9", true},  {"10.0.0.2", "10.200.1.1", true},
        {"100.64.0.5", "100.127.1.1", true},   {"198.51.100.2", "198.51.100.3", true},
        {"192.168.1.2", "10.0.0.2", false},    {"11.0.1.1", "11.0.1.2", false},
        {"172.16.0.1", "172.32.0.1", false},   {"192.168.1.2", "11.0.1.1", false},
        {"100.64.0.5", "100.128.0.1", false},
    };
    for (const auto &c : cases) {
        uint32_t a = 0, b = 0;
        ASSERT_TRUE(read_ipv4(c.a, a) && read_ipv4(c.b, b)) << c.a << " " << c.b;
        EXPECT_EQ(ipv4_in_one_unreachable_block(a, b), c.together) << c.a << " " << c.b;
        EXPECT_EQ(ipv4_in_one_unreachable_block(b, a), c.together) << c.b << " " << c.a;
    }
}

} // namespace

namespace {

ReplyAddress reply_of(const char *ip, int port, const char *local_ip = nullptr, int local_port = 0)
{
    ReplyAddress address;
    EXPECT_TRUE(read_ipv4(ip, address.ip)) << ip;
    address.port = static_cast<uint16_t>(port);
    if (local_ip) {
        EXPECT_TRUE(read_ipv4(local_ip, address.local_ip)) << local_ip;
    }
    address.local_port = static_cast<uint16_t>(local_port);
    return address;
}

ReplyAddress reply_with_ipv6(ReplyAddress address, const char *ipv6)
{
    address.has_ipv6 = true;
    address.ipv6 = ipv6_of(ipv6);
    return address;
}

ReplyAddress mapped(ReplyAddress address)
{
    address.mapped = true;
    return address;
}

const ReplyAddress REPLIES[] = {
    reply_of("11.0.1.2", 4977, "192.168.1.5", 4977),
    reply_of("11.0.1.1", 40001, "198.51.100.3", 51234),
    reply_of("0.0.0.0", 1, "0.0.0.1", 1),
    reply_of("255.255.255.255", 65535, "255.255.255.255", 65535),
    // A guest whose address on its own network could not be told.
    reply_of("81.2.69.160", 40001),
    // Guests with IPv6, whose game's port there is the local one: beside an outside IPv4
    // address, without one (a router that gives every destination a port of its own), and
    // without a known address on their own network.
    reply_with_ipv6(reply_of("11.0.1.2", 40001, "192.168.1.5", 4977), "2001:db8:1::5"),
    reply_with_ipv6(reply_of("0.0.0.0", 0, "10.0.0.7", 65535), "3fff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"),
    reply_with_ipv6(reply_of("81.2.69.160", 1, nullptr, 1), "2000::"),
    // A guest whose router gives every destination a port of its own and maps none: only
    // its own network's address is left.
    reply_of("0.0.0.0", 0, "192.168.1.5", 4977),
    // Guests whose routers mapped a port for the game, with and without IPv6.
    mapped(reply_of("11.0.3.1", 4977, "203.0.113.2", 4977)),
    mapped(reply_of("255.255.255.255", 65535)),
    mapped(reply_with_ipv6(reply_of("11.0.3.1", 40001, "192.168.1.5", 4977), "2001:db8:1::5")),
};

} // namespace

// The reply code is read over the phone too: short, dashed, and every single mistyped
// symbol is caught. One with IPv6 is 57 characters, to be copied and pasted.
TEST(ReplyCode, RoundTripsAndCatchesEveryMistypedSymbol)
{
    for (const ReplyAddress &sample : REPLIES) {
        const std::string code = encode_reply(sample);
        ASSERT_EQ(code.size(), sample.has_ipv6 ? 57u : 26u) << code;
        for (std::string::size_type dash = 4; dash < code.size(); dash += 5)
            EXPECT_EQ(code[dash], '-') << code;
        std::string bare;
        for (const char c : code)
            bare += c == '-' ? "" : std::string(1, static_cast<char>(std::tolower(c)));
        std::string spaced = code;
        for (char &c : spaced)
            c = c == '-' ? ' ' : c;
        for (const std::string &typed : {code, bare, spaced}) {
            ReplyAddress back;
            ASSERT_EQ(decode_reply(typed, back), INVITE_OK) << typed;
            EXPECT_EQ(back.ip, sample.ip) << typed;
            EXPECT_EQ(back.port, sample.port) << typed;
            EXPECT_EQ(back.local_ip, sample.local_ip) << typed;
            EXPECT_EQ(back.local_port, sample.local_port) << typed;
            EXPECT_EQ(back.has_ipv6, sample.has_ipv6) << typed;
            EXPECT_EQ(back.ipv6, sample.ipv6) << typed;
            EXPECT_EQ(back.mapped, sample.mapped) << typed;
        }
        for (std::string::size_type at = 0; at < code.size(); ++at) {
            if (code[at] == '-')
                continue;
            for (const char *typed = ALPHABET; *typed; ++typed) {
                if (*typed == code[at])
                    continue;
                std::string wrong = code;
                wrong[at] = *typed;
                ReplyAddress back;
                EXPECT_EQ(decode_reply(wrong, back), INVITE_TYPO) << code << " -> " << wrong;
            }
        }
    }
}

// One code written by hand from the layout (outside address and port, then the local
// ones), so that a writer and a reader changed together cannot pass.
TEST(ReplyCode, ReadsAFixedCode)
{
    ReplyAddress back;
    ASSERT_EQ(decode_reply("02R0-0419-RGE0-N00G-A4VH-Y", back), INVITE_OK);
    EXPECT_EQ(ipv4_text(back.ip), "11.0.1.2");
    EXPECT_EQ(back.port, 40001);
    EXPECT_EQ(ipv4_text(back.local_ip), "192.168.1.5");
    EXPECT_EQ(back.local_port, 4977);
    EXPECT_EQ(encode_reply(back), "02R0-0419-RGE0-N00G-A4VH-Y");
    EXPECT_FALSE(back.has_ipv6);
    // Written before the mapped mark, whose bit was zero then.
    EXPECT_FALSE(back.mapped);

    // The same addresses as the guest's router's mapping: the mark is the fourth bit of the
    // first symbol, and the check symbol follows.
    ASSERT_EQ(decode_reply("22R0-0419-RGE0-N00G-A4VH-6", back), INVITE_OK);
    EXPECT_TRUE(back.mapped);
    EXPECT_EQ(ipv4_text(back.ip), "11.0.1.2");
    EXPECT_EQ(back.port, 40001);
    EXPECT_EQ(ipv4_text(back.local_ip), "192.168.1.5");
    EXPECT_EQ(back.local_port, 4977);

    // The same guest with 2001:db8:1::5, where its game's port is 4977 too.
    const char *const long_code = "0P00-10AE-43G5-8042-H6W9-0046-VG00-1000-0000-0000-0000-5E";
    ASSERT_EQ(decode_reply(long_code, back), INVITE_OK);
    EXPECT_EQ(ipv4_text(back.ip), "11.0.1.2");
    EXPECT_EQ(back.port, 40001);
    EXPECT_EQ(ipv4_text(back.local_ip), "192.168.1.5");
    EXPECT_EQ(back.local_port, 4977);
    ASSERT_TRUE(back.has_ipv6);
    EXPECT_EQ(ip_text(IpAddress::ipv6(back.ipv6)), "2001:db8:1::5");
    EXPECT_EQ(encode_reply(back), long_code);
}

TEST(ReplyCode, RefusesWhatNoReplyCodeLooksLike)
{
    const std::string code = encode_reply(REPLIES[0]);
    const std::string long_code = encode_reply(reply_with_ipv6(REPLIES[0], "2001:db8:1::5"));
    // An address on the guest's network without its port is no guest's.
    ReplyAddress portless = REPLIES[0];
    portless.local_port = 0;
    const struct {
        std::string text;
        invite_problem problem;
    } cases[] = {
        {"", INVITE_LENGTH},
        {code.substr(0, 25), INVITE_LENGTH},
        {code + "0", INVITE_LENGTH},
        // A reply code of the old kind, without the guest's own network.
        {"0B00-0812-4X9", INVITE_LENGTH},
        // An invite code pasted where the reply code goes.
        {encode_invite(SAMPLES[0]), INVITE_LENGTH},
        {code.substr(0, 25) + "U", INVITE_SYMBOL},
        {code.substr(0, 5) + "\t" + code.substr(5), INVITE_SYMBOL},
        // All-zero data gives no route at all, which no guest sends.
        {"0000-0000-0000-0000-0000-0", INVITE_TYPO},
        {encode_reply(portless), INVITE_TYPO},
        // A mapping is an outside address with its port.
        {encode_reply(mapped(reply_of("0.0.0.0", 0, "192.168.1.5", 4977))), INVITE_TYPO},
        {encode_reply(mapped(reply_of("11.0.3.1", 0, "192.168.1.5", 4977))), INVITE_TYPO},
        // The long kind one symbol short and one too many, and a long invite code.
        {long_code.substr(0, 56), INVITE_LENGTH},
        {long_code + "0", INVITE_LENGTH},
        {encode_invite(IPV6_SAMPLES[0]), INVITE_LENGTH},
        // A guest's IPv6 address is one the internet reaches, and the game's port there is
        // always given; an outside address comes with its port.
        {encode_reply(reply_with_ipv6(REPLIES[0], "fe80::1")), INVITE_TYPO},
        {encode_reply(reply_with_ipv6(REPLIES[0], "fd12::1")), INVITE_TYPO},
        {encode_reply(reply_with_ipv6(REPLIES[0], "::1")), INVITE_TYPO},
        {encode_reply(reply_with_ipv6(reply_of("11.0.1.2", 40001), "2001:db8:1::5")), INVITE_TYPO},
        {encode_reply(reply_with_ipv6(reply_of("11.0.1.2", 0, "192.168.1.5", 4977), "2001:db8:1::5")),
         INVITE_TYPO},
    };
    for (const auto &c : cases) {
        ReplyAddress back;
        EXPECT_EQ(decode_reply(c.text, back), c.problem) << c.text;
        EXPECT_FALSE(reply_problem_text(c.problem).empty());
    }
}
