// The command line: every accepted form, and the malformed ones that give the usage.
#include <gtest/gtest.h>

#include "options.h"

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
        // The invite code of 11.0.0.1 port 4978, as shown and as typed from a phone call.
        {{"--join", "0B00-0024-VJ7"}, LAUNCH_JOIN, "11.0.0.1", 4978},
        {{"--join", "oboo-oo24-vj7"}, LAUNCH_JOIN, "11.0.0.1", 4978},
        {{"--host", "--no-upnp", "--port", "5000"}, LAUNCH_HOST, "", 5000},
    };
    for (const Accepted &c : cases) {
        const LaunchOptions options = parse(c.args);
        EXPECT_EQ(options.mode, c.mode) << c.args.size();
        EXPECT_EQ(options.address, c.address);
        EXPECT_EQ(options.port, c.port) << c.address;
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
        {"--host", "--no-upnp", "--no-upnp"},
    };
    for (const auto &args : cases)
        EXPECT_EQ(parse(args).mode, LAUNCH_BAD) << args.back();
}

// A code that cannot be read says why, beside the usage.
TEST(Options, MistypedInviteCodesSayWhy)
{
    const struct {
        const char *code;
        const char *says;
    } cases[] = {
        {"0B00-0024-VJ8", "typing mistake"},
        {"0B00-0024-VJ", "11 letters and digits"},
        {"0B00-0024-VJU", "without U"},
    };
    for (const auto &c : cases) {
        const LaunchOptions options = parse({"--join", c.code});
        EXPECT_EQ(options.mode, LAUNCH_BAD) << c.code;
        EXPECT_NE(options.problem.find(c.says), std::string::npos) << c.code << ": " << options.problem;
    }
    EXPECT_EQ(parse({"--hots"}).problem, "");
}

TEST(Options, HostAsksItsRouterUnlessTold)
{
    EXPECT_TRUE(parse({"--host"}).use_router);
    EXPECT_FALSE(parse({"--host", "--no-upnp"}).use_router);
    EXPECT_FALSE(parse({"--no-upnp", "--host", "--port", "6000"}).use_router);
}

} // namespace
