// What the host tells about its router while it waits for player 2: the invite code once
// the router forwards a port, and why players on the same network must join by address
// otherwise; that the game stops waiting for a router that never finishes its answer; and
// the mapping asked by NAT-PMP, of a router of the test's own, with its bounded waits.
#include <gtest/gtest.h>

#include "invite.h"
#include "router.h"
#include "within.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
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
                             "or turn UPnP or NAT-PMP on in player 2's router and have player 2 join again.";
    const std::string guest_only = "Player 2's router gives each destination a new port and maps "
                                   "none, so no punch can reach it: forward UDP port 4977 here, or "
                                   "turn UPnP or NAT-PMP on in player 2's router and have player 2 join again.";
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

// The home network's router as libnatpmp finds it, in a network of this process's own:
// the default route goes by a cable to GATEWAY, an address that is this machine's own as
// well, so that a NAT-PMP router of the test's own answers at GATEWAY:5351 from the very
// address the game asks. Nothing answers the search for a UPnP router there. False where
// it cannot be had (not root).
const char *const GATEWAY = "10.99.0.2";
bool home_network_of_our_own()
{
    return network_of_our_own() &&
           std::system("ip link add rvd-home type veth peer name rvd-router && "
                       "ip link set rvd-home up && ip link set rvd-router up && "
                       "ip addr add 10.99.0.1/24 dev rvd-home && "
                       "ip route add default via 10.99.0.2 && "
                       "ip addr add 10.99.0.2/32 dev lo") == 0;
}

// A NAT-PMP router at GATEWAY:5351 (or one that reads every request and answers none): it
// tells its outside address, maps a machine's port to the port it suggests (or, for its
// first mapping, to FIRST_PORT), and writes down every mapping request.
class NatPmpRouter {
public:
    struct Request {
        int local_port, suggested, lifetime;
    };
    static constexpr int FIRST_PORT = 5001;

    NatPmpRouter(const char *outside, bool answers) : answers_(answers)
    {
        outside_ = ip_of(outside);
        socket_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons(5351);
        address.sin_addr.s_addr = htonl(ip_of(GATEWAY));
        EXPECT_EQ(bind(socket_, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        thread_ = std::thread([this] { serve(); });
    }
    ~NatPmpRouter()
    {
        stop_ = true;
        thread_.join();
        close(socket_);
    }

    std::vector<Request> requests()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return requests_;
    }
    size_t count()
    {
        return requests().size();
    }
    // From now on the port mapped is given to someone else, and this machine gets another.
    std::atomic<bool> taken{false};
    // The answer's result code to a mapping request: 0, or 2 (not authorised).
    std::atomic<int> mapping_result{0};

private:
    void serve()
    {
        while (!stop_) {
            pollfd ready = {socket_, POLLIN, 0};
            if (poll(&ready, 1, 50) <= 0)
                continue;
            uint8_t data[64];
            sockaddr_in sender = {};
            socklen_t size = sizeof sender;
            const ssize_t got = recvfrom(socket_, data, sizeof data, 0,
                                         reinterpret_cast<sockaddr *>(&sender), &size);
            if (!answers_ || got < 2 || data[0] != 0)
                continue;
            uint8_t answer[16] = {0, static_cast<uint8_t>(128 + data[1])};
            size_t length = 12;
            if (data[1] == 0) {
                put32(answer + 8, outside_);
            } else if (data[1] == 1 && got >= 12) {
                const Request asked = {get16(data + 4), get16(data + 6),
                                       static_cast<int>(get32(data + 8))};
                {
                    std::lock_guard<std::mutex> guard(lock_);
                    requests_.push_back(asked);
                }
                put16(answer + 2, static_cast<uint16_t>(mapping_result));
                put16(answer + 8, static_cast<uint16_t>(asked.local_port));
                put16(answer + 10, static_cast<uint16_t>(public_port(asked)));
                put32(answer + 12, static_cast<uint32_t>(asked.lifetime));
                length = 16;
            } else {
                continue;
            }
            sendto(socket_, answer, length, 0, reinterpret_cast<sockaddr *>(&sender), size);
        }
    }

    int public_port(const Request &asked)
    {
        if (asked.lifetime == 0)
            return 0;
        if (taken)
            return asked.suggested + 1;
        return requests().size() == 1 ? FIRST_PORT : asked.suggested;
    }

    static int get16(const uint8_t *p) { return p[0] << 8 | p[1]; }
    static uint32_t get32(const uint8_t *p)
    {
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }
    static void put16(uint8_t *p, uint16_t v)
    {
        p[0] = v >> 8;
        p[1] = v & 0xff;
    }
    static void put32(uint8_t *p, uint32_t v)
    {
        put16(p, v >> 16);
        put16(p + 2, v & 0xffff);
    }

    const bool answers_;
    uint32_t outside_ = 0;
    int socket_ = -1;
    std::mutex lock_;
    std::vector<Request> requests_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

long long ms_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

// A router that answers NAT-PMP alone: the invite code carries its outside address and the
// port it chose; the lease asked is renewed at half time; a port the router gives to someone
// else is lost, and the other port it offers instead is given back; leaving, the game
// removes its mapping (a lease of 0) within ROUTER_PARTING_MS.
TEST(Router, NatPmpMapsRenewsLosesAndRemoves)
{
    if (!home_network_of_our_own())
        GTEST_SKIP() << "a network namespace of the test's own needs root";
    NatPmpRouter router("11.0.1.1", true);
    auto mapping = std::make_unique<PortMapping>(4977, 0x1234567890ULL, Endpoint(), 2);
    ASSERT_TRUE(within([&] { return mapping->report().state != ROUTER_ASKING; },
                       std::chrono::milliseconds(ROUTER_DISCOVERY_MS + 1500)));
    const RouterReport mapped = mapping->report();
    ASSERT_EQ(mapped.state, ROUTER_MAPPED);
    EXPECT_EQ(mapped.protocol, PROTOCOL_NATPMP);
    EXPECT_EQ(mapped.router_address, ip_of("11.0.1.1"));
    EXPECT_EQ(mapped.invite.ip, ip_of("11.0.1.1"));
    EXPECT_EQ(mapped.invite.port, NatPmpRouter::FIRST_PORT);
    EXPECT_EQ(mapped.lan_address, GATEWAY);
    EXPECT_NE(router_status_line(mapped).find("(the router forwards UDP port 5001 by NAT-PMP)"),
              std::string::npos)
        << router_status_line(mapped);
    const auto first = router.requests().at(0);
    EXPECT_EQ(first.local_port, 4977);
    EXPECT_EQ(first.lifetime, 2);

    // Renewed after a second, for the same port and lease.
    ASSERT_TRUE(within([&] { return router.count() >= 2; }, std::chrono::milliseconds(3000)));
    const auto renewal = router.requests().at(1);
    EXPECT_EQ(renewal.local_port, 4977);
    EXPECT_EQ(renewal.suggested, NatPmpRouter::FIRST_PORT);
    EXPECT_EQ(renewal.lifetime, 2);
    EXPECT_EQ(mapping->report().state, ROUTER_MAPPED);

    router.taken = true;
    ASSERT_TRUE(within([&] { return mapping->report().state == ROUTER_LOST; },
                       std::chrono::milliseconds(4000)));
    // The other port the router offered, given back at once.
    auto requests = router.requests();
    const auto offer = std::find_if(requests.begin() + 2, requests.end(),
                                    [](const NatPmpRouter::Request &r) { return r.lifetime == 2; });
    ASSERT_NE(offer, requests.end());
    EXPECT_TRUE(std::any_of(offer, requests.end(),
                            [](const NatPmpRouter::Request &r) { return r.lifetime == 0; }));

    router.taken = false;
    const size_t before = router.count();
    const auto leaving = std::chrono::steady_clock::now();
    mapping.reset();
    EXPECT_LT(ms_since(leaving), ROUTER_PARTING_MS + 500);
    ASSERT_TRUE(within([&] { return router.count() > before; }, std::chrono::milliseconds(2000)));
    const auto removal = router.requests().back();
    EXPECT_EQ(removal.local_port, 4977);
    EXPECT_EQ(removal.lifetime, 0);
}

// When no router maps, the host hears it within ROUTER_DISCOVERY_MS and a little, however
// long libnatpmp itself would go on asking: a router that answers NAT-PMP not at all is no
// router (the UPnP search finds none either), one whose own address is private or that
// refuses the mapping says so.
TEST(Router, NatPmpAnswersThatMapNothing)
{
    if (!home_network_of_our_own())
        GTEST_SKIP() << "a network namespace of the test's own needs root";
    const struct {
        const char *what;
        bool answers;
        const char *outside;
        int mapping_result;
        router_state state;
        router_protocol protocol;
    } cases[] = {
        {"silent", false, "11.0.1.1", 0, ROUTER_NONE, PROTOCOL_NONE},
        {"private outside address", true, "10.0.0.9", 0, ROUTER_PRIVATE, PROTOCOL_NATPMP},
        {"not authorised", true, "11.0.1.1", 2, ROUTER_REFUSED, PROTOCOL_NATPMP},
    };
    for (const auto &c : cases) {
        NatPmpRouter router(c.outside, c.answers);
        router.mapping_result = c.mapping_result;
        const auto start = std::chrono::steady_clock::now();
        PortMapping mapping(4977, 0x1234567890ULL);
        EXPECT_TRUE(within([&] { return mapping.report().state != ROUTER_ASKING; },
                           std::chrono::milliseconds(ROUTER_DISCOVERY_MS + 1500)))
            << c.what << ": still asking after " << ms_since(start) << " ms";
        const RouterReport report = mapping.report();
        EXPECT_EQ(report.state, c.state) << c.what;
        EXPECT_EQ(report.protocol, c.protocol) << c.what;
        if (c.state == ROUTER_PRIVATE) {
            EXPECT_EQ(report.router_address, ip_of(c.outside)) << c.what;
        }
    }
}

} // namespace
