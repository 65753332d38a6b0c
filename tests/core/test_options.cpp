// The command line: every accepted form, and the malformed ones that give the usage.
#include <gtest/gtest.h>

#include "invite.h"
#include "options.h"

#include <cctype>
#include <string>
#include <vector>

namespace {

LaunchOptions parse(std::vector<const char *> args)
{
    args.insert(args.begin(), "rovodoruvo");
    return parse_options(static_cast<int>(args.size()), args.data());
}

struct Accepted {
    std::vector<const char *> args;
    launch_mode mode;
    const char *address;
    int port;
};

// The invite code of 11.0.0.1 port 4978 with a secret, as shown, and as typed from a phone
// call: in small letters, with O for 0 and l for 1.
InviteAddress sample_invite()
{
    InviteAddress invite;
    read_ipv4("11.0.0.1", invite.ip);
    invite.port = 4978;
    invite.secret = 0x5a3c91e07bULL;
    return invite;
}

std::string as_typed(const std::string &code)
{
    std::string typed;
    for (const char c : code)
        typed += c == '0' ? 'o' : c == '1' ? 'l' : static_cast<char>(std::tolower(c));
    return typed;
}

const std::string CODE = encode_invite(sample_invite());
const std::string TYPED = as_typed(CODE);
// The same code with spaces where its dashes stand, as a chat program may show it.
std::string with_spaces(std::string code)
{
    for (char &c : code)
        c = c == '-' ? ' ' : c;
    return code;
}
const std::string SPACED = with_spaces(CODE);
// The same code with its last symbol mistyped.
const std::string MISTYPED = CODE.substr(0, CODE.size() - 1) + (CODE.back() == '8' ? '9' : '8');

TEST(Options, AcceptedForms)
{
    const Accepted cases[] = {
        {{}, LAUNCH_HOT_SEAT, "", 4977},
        {{"--help"}, LAUNCH_HELP, "", 4977},
        {{"--host", "--help"}, LAUNCH_HELP, "", 4977},
        {{"--host"}, LAUNCH_HOST, "", 4977},
        {{"--host", "--port", "5000"}, LAUNCH_HOST, "", 5000},
        {{"--port", "65535", "--host"}, LAUNCH_HOST, "", 65535},
        {{"--join", "127.0.0.1"}, LAUNCH_JOIN, "127.0.0.1", 4977},
        {{"--join", "game-box.example.org:1"}, LAUNCH_JOIN, "game-box.example.org", 1},
        {{"--join", CODE.c_str()}, LAUNCH_JOIN, "11.0.0.1", 4978},
        {{"--join", TYPED.c_str()}, LAUNCH_JOIN, "11.0.0.1", 4978},
        {{"--join", SPACED.c_str()}, LAUNCH_JOIN, "11.0.0.1", 4978},
        // The name a Raspberry Pi comes with.
        {{"--join", "raspberrypi"}, LAUNCH_JOIN, "raspberrypi", 4977},
        {{"--join", "raspberrypi:5000"}, LAUNCH_JOIN, "raspberrypi", 5000},
        {{"--host", "--no-upnp", "--port", "5000"}, LAUNCH_HOST, "", 5000},
    };
    for (const Accepted &c : cases) {
        const LaunchOptions options = parse(c.args);
        EXPECT_EQ(options.mode, c.mode) << c.args.size();
        EXPECT_EQ(options.address, c.address);
        EXPECT_EQ(options.port, c.port) << c.address;
        // Only a code carries a secret for the host's proof.
        const bool by_code =
            c.args.size() == 2 && (c.args[1] == CODE || c.args[1] == TYPED || c.args[1] == SPACED);
        EXPECT_EQ(options.with_code, by_code) << c.address;
        if (by_code) {
            EXPECT_EQ(options.invite_secret, sample_invite().secret);
        }
    }
}

TEST(Options, MalformedGiveTheUsage)
{
    const std::vector<std::vector<const char *>> cases = {
        {"--hots"},
        {"-h"},
        {"--host", "--host"},
        {"--host", "--join", "a"},
        {"--host", "--port"},
        {"--host", "--port", "0"},
        {"--host", "--port", "65536"},
        {"--host", "--port", "-1"},
        {"--host", "--port", "12a"},
        {"--host", "--port", ""},
        {"--host", "--port", "1", "--port", "2"},
        {"--port", "5000"},
        {"--join"},
        {"--join", ""},
        {"--join", "host:"},
        {"--join", ":4977"},
        {"--join", "host:99999"},
        {"--join", "host:1:2"},
        {"--join", "ho st"},
        {"--join", "a", "--port", "5000"},
        {"--join", "a", "extra"},
        {"--no-upnp"},
        {"--join", "a", "--no-upnp"},
        {"--join", "192.168.1.5", "--no-upnp"},
        {"--host", "--no-upnp", "--no-upnp"},
        {"--host", "--stun"},
        {"--host", "--stun", ""},
        {"--host", "--stun", "stun.example.org:"},
        {"--host", "--stun", "stun.example.org:0"},
        {"--host", "--stun", "stun example"},
        {"--host", "--no-stun", "--no-stun"},
        {"--host", "--no-stun", "--stun", "a"},
        {"--join", "a", "--stun", "b", "--no-stun"},
        {"--join-screen", "--join-screen"},
        {"--join-screen", "--host"},
        {"--join", "a", "--join-screen"},
        {"--join-screen", "--port", "5000"},
        {"--join-screen", "a"},
    };
    for (const auto &args : cases)
        EXPECT_EQ(parse(args).mode, LAUNCH_BAD) << args.back();
}

// A text that looks like a code but does not read as one may still be a host's name: it is
// looked up, and what is wrong with it as a code is kept for when no host goes by it. One
// that cannot be a name either is refused at once, saying why.
TEST(Options, UnreadableCodesAreTriedAsNames)
{
    const std::string short_code = CODE.substr(0, CODE.size() - 1);
    const std::string with_u = short_code + "U";
    const std::string with_underscore = short_code + "_";
    const std::string with_space = short_code.substr(0, 5) + " " + short_code.substr(6);
    const struct {
        std::string text;
        launch_mode mode;
        invite_problem as_code;
    } cases[] = {
        {MISTYPED, LAUNCH_JOIN, INVITE_TYPO},
        // Nineteen letters, as many as a code has: a name all the same.
        {"raspberrypikitchens", LAUNCH_JOIN, INVITE_TYPO},
        {"raspberrypi", LAUNCH_JOIN, INVITE_OK},
        {short_code, LAUNCH_JOIN, INVITE_LENGTH},
        {with_u, LAUNCH_JOIN, INVITE_SYMBOL},
        {with_underscore, LAUNCH_BAD, INVITE_SYMBOL},
        // A space makes it a code, one symbol short, and never a name.
        {with_space, LAUNCH_BAD, INVITE_LENGTH},
        {with_spaces(MISTYPED), LAUNCH_BAD, INVITE_TYPO},
        {"game-box.example.org", LAUNCH_JOIN, INVITE_OK},
        {"localhost", LAUNCH_JOIN, INVITE_OK},
    };
    for (const auto &c : cases) {
        const LaunchOptions options = parse({"--join", c.text.c_str()});
        EXPECT_EQ(options.mode, c.mode) << c.text;
        const std::string why = invite_problem_text(c.as_code);
        if (c.mode == LAUNCH_JOIN) {
            EXPECT_EQ(options.address, c.text);
            EXPECT_EQ(options.code_problem, why) << c.text;
            EXPECT_EQ(options.problem, "") << c.text;
        } else {
            EXPECT_EQ(options.problem, why) << c.text;
        }
    }
    EXPECT_EQ(parse({"--hots"}).problem, "");
}

// When no host goes by the name either, one message says both.
TEST(Options, NameNotFoundSaysWhatIsWrongWithTheCode)
{
    const LaunchOptions options = parse({"--join", MISTYPED.c_str()});
    const std::string said = host_not_found_text(options.address, options.code_problem);
    EXPECT_EQ(said.find(MISTYPED), 0u) << said;
    EXPECT_NE(said.find("host that can be found"), std::string::npos) << said;
    EXPECT_NE(said.find(invite_problem_text(INVITE_TYPO)), std::string::npos) << said;

    EXPECT_EQ(host_not_found_text("game-box.example.org", ""),
              "Cannot find the host game-box.example.org");
}

// A host asks its router, and so does a guest by a code (where the code asks for a reply);
// a guest by address has nobody's reply to give.
TEST(Options, HostAndGuestByCodeAskTheirRoutersUnlessTold)
{
    EXPECT_TRUE(parse({"--host"}).use_router);
    EXPECT_FALSE(parse({"--host", "--no-upnp"}).use_router);
    EXPECT_FALSE(parse({"--no-upnp", "--host", "--port", "6000"}).use_router);
    EXPECT_TRUE(parse({"--join", CODE.c_str()}).use_router);
    const LaunchOptions told = parse({"--join", CODE.c_str(), "--no-upnp"});
    EXPECT_EQ(told.mode, LAUNCH_JOIN);
    EXPECT_FALSE(told.use_router);
    EXPECT_FALSE(parse({"--no-upnp", "--join", CODE.c_str()}).use_router);
}

// The STUN servers asked: the default ones, the ones --stun names instead (in their order,
// port 3478 unless given), or none.
TEST(Options, StunServersReplaceTheDefaultOnes)
{
    // The public servers a game asks when told nothing, in this order.
    const std::vector<std::pair<std::string, int>> defaults = {{"stun.l.google.com", 19302},
                                                               {"stun.cloudflare.com", 3478}};
    const struct {
        std::vector<const char *> args;
        std::vector<std::pair<std::string, int>> servers;   // empty: none
        bool defaults;
    } cases[] = {
        {{"--host"}, {}, true},
        {{"--join", "127.0.0.1"}, {}, true},
        {{"--host", "--no-stun"}, {}, false},
        {{"--join", CODE.c_str(), "--no-stun"}, {}, false},
        {{"--host", "--stun", "11.0.2.1"}, {{"11.0.2.1", 3478}}, false},
        {{"--stun", "11.0.2.1:5000", "--host", "--stun", "stun.example.org"},
         {{"11.0.2.1", 5000}, {"stun.example.org", 3478}}, false},
        {{"--join", CODE.c_str(), "--stun", "11.0.2.2"}, {{"11.0.2.2", 3478}}, false},
        // Games hosted or joined from the menu ask the servers of the command line.
        {{"--stun", "11.0.2.1"}, {{"11.0.2.1", 3478}}, false},
        {{"--join-screen", "--no-stun"}, {}, false},
    };
    for (const auto &c : cases) {
        const LaunchOptions options = parse(c.args);
        ASSERT_NE(options.mode, LAUNCH_BAD) << c.args.back();
        if (c.defaults) {
            ASSERT_EQ(options.stun_servers.size(), defaults.size());
            for (std::size_t i = 0; i < defaults.size(); ++i) {
                EXPECT_EQ(options.stun_servers[i].name, defaults[i].first);
                EXPECT_EQ(options.stun_servers[i].port, defaults[i].second);
            }
            continue;
        }
        ASSERT_EQ(options.stun_servers.size(), c.servers.size()) << c.args.back();
        for (std::size_t i = 0; i < c.servers.size(); ++i) {
            EXPECT_EQ(options.stun_servers[i].name, c.servers[i].first);
            EXPECT_EQ(options.stun_servers[i].port, c.servers[i].second);
        }
    }
}

// A host is joined by its name, its IPv4 address or its IPv6 one, in brackets with a port
// or without, or bare; by an invite code of either length. A form that is none of these
// says what is wrong with it.
TEST(Options, JoinsByAddressOfEitherFamily)
{
    InviteAddress with_v6 = sample_invite();
    with_v6.has_ipv6 = true;
    read_ipv6("2001:db8::10", with_v6.ipv6);
    with_v6.ipv6_port = 5000;
    const std::string long_code = encode_invite(with_v6);
    // A host whose only route is IPv6 is joined there.
    InviteAddress only_v6 = with_v6;
    only_v6.ip = 0;
    only_v6.port = 0;
    const std::string only_v6_code = encode_invite(only_v6);
    const struct {
        std::string text;
        bool read;
        const char *address;   // read: the host to join; else the problem
        int port;
        const char *ipv6;      // the code's IPv6 route
        int ipv6_port;
    } cases[] = {
        {"[2001:db8::10]:5000", true, "2001:db8::10", 5000, "", 0},
        {"[2001:db8::10]", true, "2001:db8::10", 4977, "", 0},
        {"2001:db8::10", true, "2001:db8::10", 4977, "", 0},
        {"[::1]:65535", true, "::1", 65535, "", 0},
        {"::1", true, "::1", 4977, "", 0},
        {"1.2.3.4:5000", true, "1.2.3.4", 5000, "", 0},
        {"game-box.example.org:6000", true, "game-box.example.org", 6000, "", 0},
        {"localhost", true, "localhost", 4977, "", 0},
        {long_code, true, "11.0.0.1", 4978, "2001:db8::10", 5000},
        {as_typed(long_code), true, "11.0.0.1", 4978, "2001:db8::10", 5000},
        {only_v6_code, true, "2001:db8::10", 5000, "2001:db8::10", 5000},
        {"[::1", false, "An IPv6 address is joined as [ADDRESS]:PORT or [ADDRESS]", 0, "", 0},
        {"[::1]x", false, "An IPv6 address is joined as [ADDRESS]:PORT or [ADDRESS]", 0, "", 0},
        {"[::1]5000", false, "An IPv6 address is joined as [ADDRESS]:PORT or [ADDRESS]", 0, "", 0},
        {"[zz::]:5", false, "[zz::] is not an IPv6 address", 0, "", 0},
        {"[1.2.3.4]:5", false, "[1.2.3.4] is not an IPv6 address", 0, "", 0},
        {"[]", false, "[] is not an IPv6 address", 0, "", 0},
        {"2001:db8::10:99999", false, "2001:db8::10:99999 is not an IPv6 address", 0, "", 0},
        {"zz::1", false, "zz::1 is not an IPv6 address", 0, "", 0},
        {"[::1]:0", false, "A port is a number from 1 to 65535", 0, "", 0},
        {"[::1]:65536", false, "A port is a number from 1 to 65535", 0, "", 0},
        {"[::1]:", false, "A port is a number from 1 to 65535", 0, "", 0},
        {"1.2.3.4:99999", false, "A port is a number from 1 to 65535", 0, "", 0},
    };
    for (const auto &c : cases) {
        LaunchOptions options;
        ASSERT_EQ(read_join_text(c.text, options), c.read) << c.text;
        if (!c.read) {
            EXPECT_EQ(options.problem, c.address) << c.text;
            EXPECT_EQ(parse({"--join", c.text.c_str()}).problem, c.address) << c.text;
            continue;
        }
        EXPECT_EQ(options.problem, "") << c.text;
        EXPECT_EQ(options.address, c.address) << c.text;
        EXPECT_EQ(options.port, c.port) << c.text;
        EXPECT_EQ(options.invite_ipv6, c.ipv6) << c.text;
        EXPECT_EQ(options.invite_ipv6_port, c.ipv6_port) << c.text;
        EXPECT_EQ(options.with_code, c.text == long_code || c.text == as_typed(long_code) ||
                                         c.text == only_v6_code)
            << c.text;
        EXPECT_EQ(parse({"--join", c.text.c_str()}).mode, LAUNCH_JOIN) << c.text;
    }
}

// A code of a host whose router opens nothing tells the guest to answer with a reply code.
TEST(Options, CodeSaysWhetherAReplyIsNeeded)
{
    InviteAddress invite = sample_invite();
    EXPECT_FALSE(parse({"--join", CODE.c_str()}).reply_needed);
    invite.reply_needed = true;
    const std::string flagged = encode_invite(invite);
    const LaunchOptions options = parse({"--join", flagged.c_str()});
    EXPECT_EQ(options.mode, LAUNCH_JOIN);
    EXPECT_TRUE(options.reply_needed);
    EXPECT_EQ(options.address, "11.0.0.1");
    EXPECT_EQ(options.invite_secret, sample_invite().secret);
    EXPECT_FALSE(parse({"--join", "127.0.0.1"}).reply_needed);
}

// The desktop's "Join a network game" opens the Join screen; the game is otherwise the one
// at this keyboard. (A bare --join stays a usage error, as the table above holds.)
TEST(Options, JoinScreenOpensTheGameAtOneKeyboard)
{
    const LaunchOptions screen = parse({"--join-screen"});
    EXPECT_EQ(screen.mode, LAUNCH_HOT_SEAT);
    EXPECT_TRUE(screen.open_join);
    EXPECT_FALSE(parse({}).open_join);
}

} // namespace
