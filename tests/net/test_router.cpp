// What the host tells about its router while it waits for player 2: the invite code once
// the router forwards a port, and why players on the same network must join by address
// otherwise; and that the game stops waiting for a router that never finishes its answer.
#include <gtest/gtest.h>

#include "invite.h"
#include "router.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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
        // The port named is the router's, which players outside would have used.
        {ROUTER_LOST, "The router stopped forwarding UDP port 4978 (the game keeps asking), so " + local},
    };
    for (const auto &c : cases) {
        report.state = c.state;
        EXPECT_EQ(router_status_line(report), c.line);
        EXPECT_EQ(router_announcement(report), c.line);
    }
}

// Which code the host gives, from its router's answer and the STUN servers': the plain code
// of a forwarded port whatever STUN said; a code that asks for a reply, of the address STUN
// saw, when the router forwards nothing, still telling players at home how they join, and
// behind a router that gives every destination a port of its own too (a guest whose router
// maps a port gets in); where no server answered, the router's own address, when it is on
// the internet, or no code.
TEST(Router, TheCodeFollowsTheRouterThenStun)
{
    RouterReport router;
    router.local_port = 4977;
    router.lan_address = "198.51.100.2";
    router.invite.ip = ip_of("11.0.0.1");
    router.invite.port = 4978;
    router.invite.secret = 0x5a3c91e07bULL;
    StunReport found;
    found.state = STUN_FOUND;
    found.ip = ip_of("11.0.1.1");
    found.port = 4977;
    StunReport symmetric = found;
    symmetric.state = STUN_SYMMETRIC;
    StunReport asking, unknown;
    unknown.state = STUN_UNKNOWN;

    InviteAddress flagged;
    flagged.ip = found.ip;
    flagged.port = found.port;
    flagged.secret = router.invite.secret;
    flagged.reply_needed = true;
    const std::string flagged_code = encode_invite(flagged);

    const struct {
        const char *what;
        router_state router;   // ROUTER_LOST with asked false: the router was not asked
        bool asked;
        StunReport stun;
        std::string code;      // in the status line, empty when none
        bool reply_wanted;
        std::string announcement;
    } cases[] = {
        {"mapped", ROUTER_MAPPED, true, found, encode_invite(router.invite), false, ""},
        {"mapped, symmetric", ROUTER_MAPPED, true, symmetric, encode_invite(router.invite), false, ""},
        {"router asking", ROUTER_ASKING, true, found, "", false, ""},
        {"no router, found", ROUTER_NONE, true, found, flagged_code, true,
         "Invite code: " + flagged_code + "  (player 2 types: rovodoruvo --join " + flagged_code + ")"},
        {"private router, found", ROUTER_PRIVATE, true, found, flagged_code, true,
         "Invite code: " + flagged_code + "  (player 2 types: rovodoruvo --join " + flagged_code + ")"},
        {"not asked, found", ROUTER_LOST, false, found, flagged_code, true,
         "Invite code: " + flagged_code + "  (player 2 types: rovodoruvo --join " + flagged_code + ")"},
        {"no router, symmetric", ROUTER_NONE, true, symmetric, flagged_code, true,
         "Invite code: " + flagged_code + "  (player 2 types: rovodoruvo --join " + flagged_code + ")"},
        {"not asked, symmetric", ROUTER_LOST, false, symmetric, flagged_code, true,
         "Invite code: " + flagged_code + "  (player 2 types: rovodoruvo --join " + flagged_code + ")"},
        {"no router, still asking", ROUTER_NONE, true, asking, "", false, ""},
        {"no router, unknown", ROUTER_NONE, true, unknown, "", false, ""},
        {"not asked, unknown", ROUTER_LOST, false, unknown, "", false, ""},
    };
    for (const auto &c : cases) {
        router.state = c.router;
        const HostReach reach = host_reach(c.asked ? &router : nullptr, c.stun, 4977, router.invite.secret);
        EXPECT_EQ(reach.reply_wanted, c.reply_wanted) << c.what;
        EXPECT_EQ(reach.announcement, c.announcement) << c.what;
        if (!c.code.empty()) {
            EXPECT_NE(reach.status.find("rovodoruvo --join " + c.code), std::string::npos)
                << c.what << ": " << reach.status;
            if (c.reply_wanted && c.asked) {
                EXPECT_NE(reach.status.find("players on this network join with rovodoruvo "
                                            "--join 198.51.100.2:4977"),
                          std::string::npos)
                    << c.what << ": " << reach.status;
            }
        } else {
            for (const std::string &code : {encode_invite(router.invite), flagged_code})
                EXPECT_EQ(reach.status.find(code), std::string::npos) << c.what << ": " << reach.status;
        }
    }
    router.state = ROUTER_NONE;
    EXPECT_EQ(host_reach(&router, unknown, 4977, 1).status, router_status_line(router));
    EXPECT_EQ(host_reach(nullptr, unknown, 4977, 1).status, "waiting for player 2 on port 4977");

    // No server answered, but the router told its own address before it refused the port:
    // the guest replies to that, at the host's own port. A private one is no use.
    router.state = ROUTER_REFUSED;
    router.router_address = ip_of("11.0.1.1");
    flagged.port = 4977;
    const HostReach by_router = host_reach(&router, unknown, 4977, router.invite.secret);
    EXPECT_EQ(by_router.code, encode_invite(flagged));
    EXPECT_TRUE(by_router.reply_wanted);
    router.router_address = ip_of("100.64.0.2");
    EXPECT_EQ(host_reach(&router, unknown, 4977, 1).code, "");
}

// A reply code that leaves the host no way to the guest (no mapping, no outside port, no
// IPv6) is answered with what works instead, naming the host's port; any other is punched.
TEST(Router, AReplyNoPunchCanReachIsSaidAtOnce)
{
    ReplyAddress nowhere;
    nowhere.local_ip = ip_of("192.168.1.5");
    nowhere.local_port = 4977;
    ReplyAddress found = nowhere;
    found.ip = ip_of("11.0.3.1");
    found.port = 40001;
    ReplyAddress mapped = found;
    mapped.mapped = true;
    ReplyAddress by_ipv6 = nowhere;
    by_ipv6.has_ipv6 = true;
    StunReport cone, symmetric, unknown;
    cone.state = STUN_FOUND;
    symmetric.state = STUN_SYMMETRIC;
    unknown.state = STUN_UNKNOWN;
    const std::string both = "Player 2's router, like this one, gives each destination a new port "
                             "and maps none, so no punch can reach it: forward UDP port 4977 here, "
                             "or turn UPnP on in player 2's router and have player 2 join again.";
    const std::string guest_only = "Player 2's router gives each destination a new port and maps "
                                   "none, so no punch can reach it: forward UDP port 4977 here, or "
                                   "turn UPnP on in player 2's router and have player 2 join again.";
    const struct {
        const char *what;
        ReplyAddress guest;
        StunReport host;
        std::string said;
    } cases[] = {
        {"both symmetric", nowhere, symmetric, both},
        {"host unknown", nowhere, unknown, both},
        {"host keeps its port", nowhere, cone, guest_only},
        {"guest's port seen", found, symmetric, ""},
        {"guest mapped", mapped, symmetric, ""},
        {"guest over IPv6", by_ipv6, symmetric, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(reply_dead_end(c.guest, c.host, 4977), c.said) << c.what;
}

// The lease asked of the router: an hour, unless a test of the renewal asks for fewer
// seconds through the environment; anything else there leaves the hour.
TEST(Router, TheLeaseAsked)
{
    unsetenv("ROVODORUVO_ROUTER_LEASE");
    EXPECT_EQ(router_lease_seconds(), ROUTER_LEASE_SECONDS);
    EXPECT_EQ(ROUTER_LEASE_SECONDS, 3600);
    setenv("ROVODORUVO_ROUTER_LEASE", "4", 1);
    EXPECT_EQ(router_lease_seconds(), 4);
    for (const char *text : {"", "0", "-5", "soon"}) {
        setenv("ROVODORUVO_ROUTER_LEASE", text, 1);
        EXPECT_EQ(router_lease_seconds(), ROUTER_LEASE_SECONDS) << "'" << text << "'";
    }
    unsetenv("ROVODORUVO_ROUTER_LEASE");
}

// A network of this process's own, with nothing but its loopback, where a search for the
// router reaches this test's router only; false where it cannot be had (not root).
bool network_of_our_own()
{
    if (geteuid() != 0 || unshare(CLONE_NEWNET) != 0)
        return false;
    // This thread, which times the wait, ahead of other programs on a loaded machine.
    setpriority(PRIO_PROCESS, 0, -10);
    return std::system("ip link set lo up && ip link set lo multicast on && "
                       "ip route add 239.0.0.0/8 dev lo") == 0;
}

// A router on the loopback that answers the search for a gateway and then never finishes
// sending its description: one header line after another (tests/support/stalling_router.py
// is the same for the end-to-end test).
class StallingRouter {
public:
    StallingRouter()
    {
        web_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(web_, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        EXPECT_EQ(listen(web_, 4), 0);
        socklen_t size = sizeof address;
        getsockname(web_, reinterpret_cast<sockaddr *>(&address), &size);
        const std::string location =
            "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/rootDesc.xml";
        const std::string gateway = "urn:schemas-upnp-org:device:InternetGatewayDevice:1";
        answer_ = "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=120\r\nEXT:\r\nLOCATION: " + location +
                  "\r\nSERVER: Linux UPnP/1.1 stalling/1\r\nST: " + gateway +
                  "\r\nUSN: uuid:5e4f3c2b-1a09-4876-9543-210fedcba987::" + gateway + "\r\n\r\n";

        search_ = socket(AF_INET, SOCK_DGRAM, 0);
        const int yes = 1;
        setsockopt(search_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in port = {};
        port.sin_family = AF_INET;
        port.sin_port = htons(1900);
        EXPECT_EQ(bind(search_, reinterpret_cast<sockaddr *>(&port), sizeof port), 0);
        ip_mreq group = {};
        group.imr_multiaddr.s_addr = inet_addr("239.255.255.250");
        group.imr_interface.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(setsockopt(search_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof group), 0);
        thread_ = std::thread([this] { serve(); });
    }
    ~StallingRouter()
    {
        stop_ = true;
        thread_.join();
        // What the asker sent is read first, so that it sees the end of the answer, not
        // a reset connection.
        for (const int s : askers_) {
            char sink[4096];
            while (recv(s, sink, sizeof sink, MSG_DONTWAIT) > 0) {
            }
            close(s);
        }
        close(search_);
        close(web_);
    }

    std::atomic<bool> asked{false};   // someone waits for the description

private:
    void serve()
    {
        while (!stop_) {
            pollfd ready[2] = {{search_, POLLIN, 0}, {web_, POLLIN, 0}};
            poll(ready, 2, 100);
            if (ready[0].revents & POLLIN) {
                char data[2048];
                sockaddr_in sender = {};
                socklen_t size = sizeof sender;
                const ssize_t got = recvfrom(search_, data, sizeof data, 0,
                                             reinterpret_cast<sockaddr *>(&sender), &size);
                if (got > 8 && std::memcmp(data, "M-SEARCH", 8) == 0)
                    sendto(search_, answer_.data(), answer_.size(), 0,
                           reinterpret_cast<sockaddr *>(&sender), size);
            }
            if (ready[1].revents & POLLIN) {
                const int asker = accept(web_, nullptr, nullptr);
                const char start[] = "HTTP/1.1 200 OK\r\n";
                send(asker, start, sizeof start - 1, MSG_NOSIGNAL);
                askers_.push_back(asker);
                asked = true;
            }
            const char more[] = "X-Still-Thinking: yes\r\n";
            for (const int asker : askers_)
                send(asker, more, sizeof more - 1, MSG_NOSIGNAL);
        }
    }

    int web_ = -1;
    int search_ = -1;
    std::string answer_;
    std::vector<int> askers_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The host leaves while its router is still answering (an HTTP answer can take for
// ever): the game waits ROUTER_PARTING_MS for it, and not the answer's whole time. The
// thread goes on alone and ends once the router gives up.
TEST(Router, LeavingWaitsHalfASecondAtMostForARouterStillAnswering)
{
    if (!network_of_our_own())
        GTEST_SKIP() << "a network namespace of the test's own needs root";
    StallingRouter router;
    auto mapping = std::make_unique<PortMapping>(4977, 0x1234567890ULL);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!router.asked && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(router.asked) << "the router was never asked for its description";
    EXPECT_EQ(mapping->report().state, ROUTER_ASKING);
    const auto leaving = std::chrono::steady_clock::now();
    mapping.reset();
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - leaving)
                            .count();
    EXPECT_GE(waited, ROUTER_PARTING_MS);
    // A loaded machine may wake the game a little late, never a router's answer late.
    EXPECT_LT(waited, ROUTER_PARTING_MS + 500);
}

} // namespace
