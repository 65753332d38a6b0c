// What the host tells about its router while it waits for player 2: the invite code once
// the router forwards a port, and why players on the same network must join by address
// otherwise.
#include <gtest/gtest.h>

#include "invite.h"
#include "router.h"

#include <string>

namespace {

uint32_t ip_of(const char *text)
{
    uint32_t ip = 0;
    EXPECT_TRUE(read_ipv4(text, ip)) << text;
    return ip;
}

// The host's status line and printed line: one sentence each, naming what player 2 types.
TEST(Router, WhatTheHostSays)
{
    RouterReport report;
    report.local_port = 4977;
    report.lan_address = "198.51.100.2";
    report.router_address = ip_of("10.0.0.9");
    report.invite.ip = ip_of("11.0.0.1");
    report.invite.port = 4978;
    const std::string code = encode_invite(report.invite);

    report.state = ROUTER_MAPPED;
    EXPECT_EQ(router_announcement(report),
              "Invite code: " + code + "  (player 2 types: rovodoruvo --join " + code + ")");
    EXPECT_NE(router_status_line(report).find("rovodoruvo --join " + code), std::string::npos);

    const std::string local = "players on this network join with rovodoruvo --join 198.51.100.2:4977.";
    const struct {
        router_state state;
        std::string line;
    } cases[] = {
        {ROUTER_NONE, "No router answered, so " + local},
        {ROUTER_REFUSED, "The router refused to open UDP port 4977, so " + local},
        {ROUTER_PRIVATE, "The router's address 10.0.0.9 is not on the internet, so " + local},
    };
    for (const auto &c : cases) {
        report.state = c.state;
        EXPECT_EQ(router_status_line(report), c.line);
        EXPECT_EQ(router_announcement(report), c.line);
    }
}

} // namespace
