// The outside address asked through the link's own socket: of a real STUN server (coturn,
// on two loopback addresses, as a home's game asks two public ones), of servers that never
// answer, and of a small server of the test's own that tells each request a different port,
// as two servers do behind a router that gives every destination a port of its own. Then the
// punch: a guest whose code asks for a reply gets in once the host has its reply code.
#include "link_helpers.h"

#include "stun.h"

#include <stun/usages/bind.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

const uint16_t STUN_ATTRIBUTES[] = {STUN_ATTRIBUTE_MAPPED_ADDRESS, STUN_ATTRIBUTE_XOR_MAPPED_ADDRESS,
                                    STUN_ATTRIBUTE_ERROR_CODE, STUN_ATTRIBUTE_UNKNOWN_ATTRIBUTES, 0};

uint32_t loopback(int last)
{
    return (127u << 24) | static_cast<uint32_t>(last);
}

// A UDP socket on 127.0.0.1 with a port of the system's choosing.
int udp_socket(uint16_t &port)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(loopback(1));
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ADD_FAILURE() << "no UDP socket on 127.0.0.1";
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

// A port nobody listens on, for now.
uint16_t free_port()
{
    uint16_t port = 0;
    const int fd = udp_socket(port);
    close(fd);
    return port;
}

// Whether a STUN server on 127.0.0.1:port answers a Binding request within the limit.
bool answers(uint16_t port, std::chrono::milliseconds limit)
{
    uint16_t own = 0;
    const int fd = udp_socket(own);
    StunAgent agent;
    stun_agent_init(&agent, STUN_ATTRIBUTES, STUN_COMPATIBILITY_RFC5389, STUN_AGENT_USAGE_IGNORE_CREDENTIALS);
    uint8_t request[STUN_MAX_MESSAGE_SIZE_IPV4];
    StunMessage message;
    const std::size_t size = stun_usage_bind_create(&agent, &message, request, sizeof request);
    sockaddr_in server = {};
    server.sin_family = AF_INET;
    server.sin_addr.s_addr = htonl(loopback(1));
    server.sin_port = htons(port);
    const bool answered = within_seconds([&] {
        sendto(fd, request, size, 0, reinterpret_cast<sockaddr *>(&server), sizeof server);
        pollfd wait = {fd, POLLIN, 0};
        return poll(&wait, 1, 100) == 1;
    }, limit);
    close(fd);
    return answered;
}

// Debian's coturn as a STUN server alone, on 127.0.0.1 and 127.0.0.2, with no file of the
// system's read or written.
class Coturn {
public:
    Coturn() : port(free_port())
    {
        char folder[] = "/tmp/rovodoruvo-coturn-XXXXXX";
        if (!mkdtemp(folder)) {
            ADD_FAILURE() << "no scratch folder";
            return;
        }
        folder_ = folder;
        const std::string port_text = std::to_string(port);
        const std::string db = folder_ + "/turndb", pid = folder_ + "/pid", log = folder_ + "/log";
        pid_ = fork();
        if (pid_ == 0) {
            const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(out, 2);
            execlp("turnserver", "turnserver", "--stun-only", "-L", "127.0.0.1", "-L", "127.0.0.2",
                   "-p", port_text.c_str(), "--no-cli", "-n", "--no-tls", "--no-dtls", "--db",
                   db.c_str(), "--pidfile", pid.c_str(), "--log-file", "stdout", "--simple-log",
                   static_cast<char *>(nullptr));
            _exit(127);
        }
        ready = pid_ > 0 && answers(port, std::chrono::seconds(10));
    }
    ~Coturn()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (!folder_.empty())
            std::system(("rm -rf " + folder_).c_str());
    }

    const uint16_t port;
    bool ready = false;

private:
    pid_t pid_ = -1;
    std::string folder_;
};

// Two STUN servers of the test's own on 127.0.0.1 that answer every Binding request with
// the sender's address and a port that is each server's own: a symmetric router, as two
// servers see it.
class SplitServers {
public:
    SplitServers()
    {
        for (int i = 0; i < 2; ++i)
            fds_[i] = udp_socket(ports[i]);
        thread_ = std::thread([this] { serve(); });
    }
    ~SplitServers()
    {
        stop_ = true;
        thread_.join();
        for (const int fd : fds_)
            close(fd);
    }

    uint16_t ports[2] = {};

private:
    void serve()
    {
        StunAgent agent;
        stun_agent_init(&agent, STUN_ATTRIBUTES, STUN_COMPATIBILITY_RFC5389,
                        STUN_AGENT_USAGE_IGNORE_CREDENTIALS);
        while (!stop_) {
            pollfd wait[2] = {{fds_[0], POLLIN, 0}, {fds_[1], POLLIN, 0}};
            if (poll(wait, 2, 20) <= 0)
                continue;
            for (int i = 0; i < 2; ++i)
                if (wait[i].revents & POLLIN)
                    answer(agent, i);
        }
    }

    void answer(StunAgent &agent, int server)
    {
        uint8_t data[STUN_MAX_MESSAGE_SIZE_IPV4];
        sockaddr_in from = {};
        socklen_t from_length = sizeof from;
        const ssize_t got = recvfrom(fds_[server], data, sizeof data, 0,
                                     reinterpret_cast<sockaddr *>(&from), &from_length);
        StunMessage request;
        if (got <= 0 || stun_agent_validate(&agent, &request, data, static_cast<std::size_t>(got),
                                             nullptr, nullptr) != STUN_VALIDATION_SUCCESS)
            return;
        uint8_t reply[STUN_MAX_MESSAGE_SIZE_IPV4];
        StunMessage response;
        stun_agent_init_response(&agent, &response, reply, sizeof reply, &request);
        sockaddr_in seen = from;
        seen.sin_port = htons(static_cast<uint16_t>(40000 + server));
        stun_message_append_xor_addr(&response, STUN_ATTRIBUTE_XOR_MAPPED_ADDRESS,
                                     reinterpret_cast<sockaddr_storage *>(&seen), sizeof seen);
        const std::size_t size = stun_agent_finish_message(&agent, &response, nullptr, 0);
        sendto(fds_[server], reply, size, 0, reinterpret_cast<sockaddr *>(&from), from_length);
    }

    int fds_[2] = {-1, -1};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A decision that waited for the time limit comes no sooner than this: ENet's clock, which
// the limit is counted on, moves in whole milliseconds. Any time short of it, up to nearly
// three seconds, is left to a busy machine's pauses.
const long DECIDED_BEFORE_THE_LIMIT_MS = STUN_LIMIT_MS - 2;

long ms_since(std::chrono::steady_clock::time_point started)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
}

bool settled(const NetLink &link)
{
    return link.stun_report().state != STUN_ASKING;
}

// Coturn's two addresses, as two public servers.
std::vector<StunServer> coturn_servers(const Coturn &coturn)
{
    return {{"127.0.0.1", coturn.port}, {"127.0.0.2", coturn.port}};
}

class StunTest : public ::testing::Test {
protected:
    NetLibrary library;
};

// Nothing stands between loopback and the server: the address seen is the socket's own, and
// the request at TTL 1 already reaches it. The link keeps playing meanwhile: the answers
// never reach ENet, and ENet's traffic never disturbs the asking.
TEST_F(StunTest, TheOutsideAddressIsFoundThroughTheLinksSocketWhileItPlays)
{
    Coturn coturn;
    ASSERT_TRUE(coturn.ready) << "coturn did not answer on port " << coturn.port;
    const auto started = std::chrono::steady_clock::now();
    std::unique_ptr<NetLink> host = NetLink::host(0, coturn_servers(coturn));
    std::unique_ptr<NetLink> guest = NetLink::join("127.0.0.1", host->port);
    ASSERT_TRUE(within_seconds([&] { return settled(*host); }));
    const long took = ms_since(started);
    const StunReport report = host->stun_report();
    EXPECT_EQ(report.state, STUN_FOUND);
    EXPECT_EQ(report.ip, loopback(1));
    EXPECT_EQ(report.port, host->port);
    EXPECT_EQ(report.reach_ttl, 1);
    // Both servers answered at once: the decision did not wait for the time limit.
    EXPECT_LT(took, DECIDED_BEFORE_THE_LIMIT_MS);

    ASSERT_TRUE(within_seconds([&] {
        return host->state() == LINK_PLAYING && guest->state() == LINK_PLAYING;
    })) << guest->problem();
    guest->send(numbered(7));
    Message message;
    ASSERT_TRUE(within_seconds([&] { return host->receive(message); }));
    EXPECT_EQ(message.match, 7);
    EXPECT_EQ(host->take_news(), "");
}

// A server that never answers, a name that is not found, and no server at all: the address
// is unknown, and never later than the limit.
TEST_F(StunTest, NoAnswerWithinTheLimitLeavesTheAddressUnknown)
{
    const struct {
        const char *what;
        std::vector<StunServer> servers;
        bool waits_the_limit;
    } cases[] = {
        {"a silent server", {{"127.0.0.1", free_port()}}, true},
        {"a silent server and a name not found",
         {{"no-such-stun-server.invalid", 3478}, {"127.0.0.1", free_port()}}, true},
        {"a name not found", {{"no-such-stun-server.invalid", 3478}}, false},
        {"no server", {}, false},
    };
    for (const auto &c : cases) {
        const auto started = std::chrono::steady_clock::now();
        std::unique_ptr<NetLink> host = NetLink::host(0, c.servers);
        ASSERT_TRUE(within_seconds([&] { return settled(*host); })) << c.what;
        const long took = ms_since(started);
        EXPECT_EQ(host->stun_report().state, STUN_UNKNOWN) << c.what;
        if (c.waits_the_limit) {
            EXPECT_GE(took, DECIDED_BEFORE_THE_LIMIT_MS) << c.what;
            EXPECT_LT(took, STUN_LIMIT_MS + BUSY_MACHINE_MS) << c.what;
        } else {
            EXPECT_LT(took, DECIDED_BEFORE_THE_LIMIT_MS) << c.what;
        }
    }
}

TEST_F(StunTest, TwoServersThatSeeTwoPortsMeanASymmetricRouter)
{
    SplitServers servers;
    std::unique_ptr<NetLink> host =
        NetLink::host(0, {{"127.0.0.1", servers.ports[0]}, {"127.0.0.1", servers.ports[1]}});
    ASSERT_TRUE(within_seconds([&] { return settled(*host); }));
    EXPECT_EQ(host->stun_report().state, STUN_SYMMETRIC);

    // One of them alone sees one port: nothing can be told from it.
    std::unique_ptr<NetLink> other = NetLink::host(0, {{"127.0.0.1", servers.ports[1]}});
    ASSERT_TRUE(within_seconds([&] { return settled(*other); }));
    EXPECT_EQ(other->stun_report().state, STUN_FOUND);
    EXPECT_EQ(other->stun_report().port, 40001);
}

// The guest whose code asks for a reply learns its address (the reply code's), punches, and
// knocks only once the host, given that address, punches back; it is then in as by any code.
TEST_F(StunTest, AGuestAskedForAReplyGetsInOnceTheHostPunches)
{
    Coturn coturn;
    ASSERT_TRUE(coturn.ready) << "coturn did not answer on port " << coturn.port;
    std::unique_ptr<NetLink> host = NetLink::host(0, coturn_servers(coturn));
    Invitation invitation;
    invitation.with_code = true;
    invitation.secret = host->invite_secret;
    invitation.reply_needed = true;
    invitation.stun_servers = coturn_servers(coturn);
    std::unique_ptr<NetLink> guest = NetLink::join("127.0.0.1", host->port, invitation);
    ASSERT_TRUE(within_seconds([&] { return settled(*guest); }));
    const StunReport reply = guest->stun_report();
    ASSERT_EQ(reply.state, STUN_FOUND);
    EXPECT_EQ(reply.ip, loopback(1));

    // Its punches reach the host, which swallows them: nobody knocks yet, however long the
    // host's player takes to type the code.
    std::this_thread::sleep_for(std::chrono::milliseconds(5 * GUEST_PUNCH_INTERVAL_MS));
    EXPECT_EQ(guest->state(), LINK_CONNECTING);
    EXPECT_EQ(host->state(), LINK_WAITING);
    EXPECT_EQ(host->take_news(), "");

    const auto entered = std::chrono::steady_clock::now();
    ReplyAddress address;
    address.ip = reply.ip;
    address.port = reply.port;
    host->punch(address);
    ASSERT_TRUE(within_seconds([&] {
        return host->state() == LINK_PLAYING && guest->state() == LINK_PLAYING;
    })) << "guest " << guest->state() << ": " << guest->problem();
    // Within the time the host punches for: a guest let in only once the punching is over
    // would take the whole of it.
    EXPECT_LT(ms_since(entered), HOST_PUNCH_LIMIT_MS);
}

TEST_F(StunTest, AGuestBehindASymmetricRouterSaysWhatWorks)
{
    SplitServers servers;
    std::unique_ptr<NetLink> host = NetLink::host(0);
    Invitation invitation;
    invitation.with_code = true;
    invitation.secret = host->invite_secret;
    invitation.reply_needed = true;
    invitation.stun_servers = {{"127.0.0.1", servers.ports[0]}, {"127.0.0.1", servers.ports[1]}};
    std::unique_ptr<NetLink> guest = NetLink::join("127.0.0.1", host->port, invitation);
    ASSERT_TRUE(within_seconds([&] { return guest->state() == LINK_CLOSED; }));
    EXPECT_EQ(guest->problem(), GUEST_SYMMETRIC_TEXT);
    EXPECT_EQ(host->state(), LINK_WAITING);
}

} // namespace
