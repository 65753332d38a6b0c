// The outside address asked through the link's own socket: of a real STUN server (coturn,
// on two loopback addresses, as a home's game asks two public ones), of servers that never
// answer, and of a small server of the test's own that tells each request a different port,
// as two servers do behind a router that gives every destination a port of its own. Then the
// punch: a guest whose code asks for a reply gets in once the host has its reply code.
#include "link_helpers.h"

#include "router.h"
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

#include <algorithm>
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
// the sender's address and the port each is told to say, and count the requests. Told two
// ports, they are a symmetric router as two servers see it; told a new one, a router that
// forgot a mapping.
class OwnServers {
public:
    OwnServers(uint16_t told_1, uint16_t told_2)
    {
        told[0] = told_1;
        told[1] = told_2;
        for (int i = 0; i < 2; ++i)
            fds_[i] = udp_socket(ports[i]);
        thread_ = std::thread([this] { serve(); });
    }
    ~OwnServers()
    {
        stop_ = true;
        thread_.join();
        for (const int fd : fds_)
            close(fd);
    }

    uint16_t ports[2] = {};
    std::atomic<uint16_t> told[2];
    std::atomic<int> asked[2] = {{0}, {0}};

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
        ++asked[server];
        uint8_t reply[STUN_MAX_MESSAGE_SIZE_IPV4];
        StunMessage response;
        stun_agent_init_response(&agent, &response, reply, sizeof reply, &request);
        sockaddr_in seen = from;
        seen.sin_port = htons(told[server]);
        stun_message_append_xor_addr(&response, STUN_ATTRIBUTE_XOR_MAPPED_ADDRESS,
                                     reinterpret_cast<sockaddr_storage *>(&seen), sizeof seen);
        const std::size_t size = stun_agent_finish_message(&agent, &response, nullptr, 0);
        sendto(fds_[server], reply, size, 0, reinterpret_cast<sockaddr *>(&from), from_length);
    }

    int fds_[2] = {-1, -1};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A home router of the test's own in front of the host, on loopback: the host reaches each
// place through a front port of the router's (the STUN server, and later the guest), and the
// router sends on from one outside socket, the mapping, that every place sees: one outside
// port for all destinations. From outside it lets in only what comes from a place the host
// sent to through that mapping. A mapping the host sent nothing through for `idle` is
// forgotten, and the host's next datagram gets a new one, on a port not used before.
class ForgetfulRouter {
public:
    ForgetfulRouter(uint16_t host_port, uint16_t stun_port, std::chrono::milliseconds idle)
        : host_port_(host_port), idle_(idle)
    {
        for (int i = 0; i < 2; ++i)
            front_fds_[i] = udp_socket(fronts[i]);
        places[0] = stun_port;
        thread_ = std::thread([this] { run(); });
    }
    ~ForgetfulRouter()
    {
        stop_ = true;
        thread_.join();
        for (const int fd : front_fds_)
            close(fd);
        forget();
    }

    uint16_t fronts[2] = {};                     // where the host sends to reach places[i]
    std::atomic<uint16_t> places[2] = {{0}, {0}}; // ports on 127.0.0.1: the STUN server, the guest
    std::atomic<uint16_t> outside{0};            // the mapping's port, 0 while there is none
    std::atomic<int> mappings{0};                // how many the router has made

private:
    void run()
    {
        while (!stop_) {
            if (outside_fd_ >= 0 && std::chrono::steady_clock::now() - last_out_ > idle_)
                forget();
            pollfd wait[3] = {{front_fds_[0], POLLIN, 0}, {front_fds_[1], POLLIN, 0},
                              {outside_fd_, POLLIN, 0}};
            if (poll(wait, outside_fd_ >= 0 ? 3 : 2, 20) <= 0)
                continue;
            for (int i = 0; i < 2; ++i)
                if (wait[i].revents & POLLIN)
                    send_out(i);
            if (outside_fd_ >= 0 && (wait[2].revents & POLLIN))
                let_in();
        }
    }

    void send_out(int place)
    {
        uint8_t data[2048];
        sockaddr_in from = {};
        socklen_t length = sizeof from;
        const ssize_t got = recvfrom(front_fds_[place], data, sizeof data, 0,
                                     reinterpret_cast<sockaddr *>(&from), &length);
        if (got <= 0 || ntohs(from.sin_port) != host_port_ || places[place] == 0)
            return;
        if (outside_fd_ < 0)
            map();
        last_out_ = std::chrono::steady_clock::now();
        opened_[place] = true;
        sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(loopback(1));
        to.sin_port = htons(places[place]);
        sendto(outside_fd_, data, static_cast<std::size_t>(got), 0, reinterpret_cast<sockaddr *>(&to),
               sizeof to);
    }

    void let_in()
    {
        uint8_t data[2048];
        sockaddr_in from = {};
        socklen_t length = sizeof from;
        const ssize_t got = recvfrom(outside_fd_, data, sizeof data, 0,
                                     reinterpret_cast<sockaddr *>(&from), &length);
        sockaddr_in host = {};
        host.sin_family = AF_INET;
        host.sin_addr.s_addr = htonl(loopback(1));
        host.sin_port = htons(host_port_);
        for (int i = 0; i < 2; ++i)
            if (got > 0 && opened_[i] && ntohs(from.sin_port) == places[i])
                sendto(front_fds_[i], data, static_cast<std::size_t>(got), 0,
                       reinterpret_cast<sockaddr *>(&host), sizeof host);
    }

    // A new mapping, on a port this router never gave before.
    void map()
    {
        std::vector<int> taken;
        uint16_t port = 0;
        do {
            taken.push_back(udp_socket(port));
        } while (std::find(used_.begin(), used_.end(), port) != used_.end());
        outside_fd_ = taken.back();
        taken.pop_back();
        for (const int fd : taken)
            close(fd);
        used_.push_back(port);
        outside = port;
        ++mappings;
        opened_[0] = opened_[1] = false;
    }

    void forget()
    {
        if (outside_fd_ >= 0)
            close(outside_fd_);
        outside_fd_ = -1;
        outside = 0;
    }

    const uint16_t host_port_;
    const std::chrono::milliseconds idle_;
    int front_fds_[2] = {-1, -1};
    int outside_fd_ = -1;
    bool opened_[2] = {false, false};
    std::vector<uint16_t> used_;
    std::chrono::steady_clock::time_point last_out_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The probe alone, on a socket of the test's, stepped and fed as the link's thread does it.
class DrivenProbe {
public:
    DrivenProbe(const std::vector<StunServer> &servers, uint32_t keepalive_ms)
        : fd_(udp_socket(port_)), probe(servers, enet_time_get(), keepalive_ms)
    {
    }
    ~DrivenProbe() { close(fd_); }
    DrivenProbe(const DrivenProbe &) = delete;
    DrivenProbe &operator=(const DrivenProbe &) = delete;

    // One step, then whatever reaches the socket for a few ms.
    void serve()
    {
        probe.step(fd_, enet_time_get());
        pollfd wait = {fd_, POLLIN, 0};
        while (poll(&wait, 1, 5) == 1) {
            uint8_t data[STUN_MAX_MESSAGE_SIZE_IPV4];
            sockaddr_in from = {};
            socklen_t length = sizeof from;
            const ssize_t got = recvfrom(fd_, data, sizeof data, 0,
                                         reinterpret_cast<sockaddr *>(&from), &length);
            if (got > 0)
                probe.hear(ntohl(from.sin_addr.s_addr), ntohs(from.sin_port), data,
                           static_cast<std::size_t>(got));
        }
    }
    bool serve_until(const std::function<bool()> &condition)
    {
        return within_seconds([&] {
            serve();
            return condition();
        });
    }
    // Serving for this long, whatever happens: for what must not happen.
    void serve_for(std::chrono::milliseconds span)
    {
        within_seconds([&] {
            serve();
            return false;
        }, span);
    }

private:
    uint16_t port_ = 0;
    const int fd_;

public:
    StunProbe probe;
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

// What a guest holds whose code, from this secret, asks for a reply, learned from these
// servers.
Invitation reply_invitation(uint64_t secret, const std::vector<StunServer> &servers)
{
    Invitation invitation;
    invitation.with_code = true;
    invitation.secret = secret;
    invitation.reply_needed = true;
    invitation.stun_servers = servers;
    return invitation;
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
    // The answers that decide may be read before the one to the request at TTL 1, which
    // went out after them.
    within_seconds([&] { return host->stun_report().reach_ttl != 0; });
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
    OwnServers servers(40000, 40001);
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
    Invitation invitation = reply_invitation(host->invite_secret, coturn_servers(coturn));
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
    EXPECT_EQ(host->route(), ROUTE_PUNCH);
    EXPECT_EQ(guest->route(), ROUTE_PUNCH);
}

// A reply code that gives the guest's router's mapping is sent to at once, and the host
// says that the guest came in through it; the guest's knock is admitted as any other.
TEST_F(StunTest, AMappedGuestIsReachedAtOnceAndTheRouteSaysSo)
{
    Coturn coturn;
    ASSERT_TRUE(coturn.ready) << "coturn did not answer on port " << coturn.port;
    std::unique_ptr<NetLink> host = NetLink::host(0, coturn_servers(coturn));
    Invitation invitation = reply_invitation(host->invite_secret, coturn_servers(coturn));
    std::unique_ptr<NetLink> guest = NetLink::join("127.0.0.1", host->port, invitation);
    ASSERT_TRUE(within_seconds([&] { return guest->reply_address().ip != 0; }));
    ReplyAddress reply = guest->reply_address();
    EXPECT_FALSE(reply.mapped);
    reply.mapped = true;
    reply.local_ip = reply.local_port = 0;
    const auto entered = std::chrono::steady_clock::now();
    host->punch(reply);
    ASSERT_TRUE(within_seconds([&] {
        return host->state() == LINK_PLAYING && guest->state() == LINK_PLAYING;
    })) << "guest " << guest->state() << ": " << guest->problem();
    EXPECT_LT(ms_since(entered), HOST_PUNCH_LIMIT_MS);
    EXPECT_EQ(host->route(), ROUTE_GUEST_MAPPING);
    EXPECT_EQ(route_words(host->route()), "through player 2's router's mapping");
}

// The guest and the host behind one router that does not send datagrams for its own outside
// address back in: the host's punch to the outside address is lost, the one to the guest's
// address on its own network (also in the reply code) brings it in.
TEST_F(StunTest, AGuestBehindTheHostsOwnRouterIsPunchedOnItsOwnNetwork)
{
    Coturn coturn;
    ASSERT_TRUE(coturn.ready) << "coturn did not answer on port " << coturn.port;
    std::unique_ptr<NetLink> host = NetLink::host(0, coturn_servers(coturn));
    Invitation invitation = reply_invitation(host->invite_secret, coturn_servers(coturn));
    std::unique_ptr<NetLink> guest = NetLink::join("127.0.0.1", host->port, invitation);
    ASSERT_TRUE(within_seconds([&] { return guest->reply_address().ip != 0; }));
    ReplyAddress reply = guest->reply_address();
    EXPECT_EQ(reply.local_ip, loopback(1));
    // On loopback the STUN server sees the socket's own port.
    EXPECT_EQ(reply.local_port, reply.port);

    reply.port = free_port();
    host->punch(reply);
    ASSERT_TRUE(within_seconds([&] {
        return host->state() == LINK_PLAYING && guest->state() == LINK_PLAYING;
    })) << "guest " << guest->state() << ": " << guest->problem();
}

// Nobody types the reply code: the guest punches no longer than its limit, then says why.
TEST_F(StunTest, AGuestNeverPunchedGivesUpAndSaysWhatToDo)
{
    Coturn coturn;
    ASSERT_TRUE(coturn.ready) << "coturn did not answer on port " << coturn.port;
    std::unique_ptr<NetLink> host = NetLink::host(0);
    Invitation invitation = reply_invitation(host->invite_secret, coturn_servers(coturn));
    invitation.punch_limit_ms = 1000;
    std::unique_ptr<NetLink> guest = NetLink::join("127.0.0.1", host->port, invitation);
    ASSERT_TRUE(within_seconds([&] { return guest->reply_address().ip != 0; }));
    const auto known = std::chrono::steady_clock::now();
    ASSERT_TRUE(within_seconds([&] { return guest->state() == LINK_CLOSED; }));
    EXPECT_GE(std::chrono::steady_clock::now() - known, std::chrono::milliseconds(900));
    EXPECT_EQ(guest->problem(), GUEST_UNHEARD_TEXT);
    EXPECT_EQ(host->state(), LINK_WAITING);
}

// A guest behind a router that gives every destination a port of its own, and maps none,
// says so at once; its reply code, with no outside port, lets the host say so too. It gives
// up after its punch limit, saying the same.
TEST_F(StunTest, AGuestBehindASymmetricRouterSaysWhatWorks)
{
    OwnServers servers(40000, 40001);
    std::unique_ptr<NetLink> host = NetLink::host(0);
    Invitation invitation = reply_invitation(
        host->invite_secret, {{"127.0.0.1", servers.ports[0]}, {"127.0.0.1", servers.ports[1]}});
    invitation.punch_limit_ms = 1000;
    std::unique_ptr<NetLink> guest = NetLink::join("127.0.0.1", host->port, invitation);
    ASSERT_TRUE(within_seconds([&] { return guest->reply_address().local_port != 0; }));
    EXPECT_EQ(guest->take_news(), GUEST_SYMMETRIC_TEXT);
    ReplyAddress read;
    ASSERT_EQ(decode_reply(encode_reply(guest->reply_address()), read), INVITE_OK);
    EXPECT_EQ(read.port, 0);
    EXPECT_FALSE(read.mapped);
    EXPECT_NE(reply_dead_end(read, host->stun_report(), host->port), "");
    ASSERT_TRUE(within_seconds([&] { return guest->state() == LINK_CLOSED; }));
    EXPECT_EQ(guest->problem(), GUEST_SYMMETRIC_TEXT);
    EXPECT_EQ(host->state(), LINK_WAITING);
}

// Once the address is found, the server that saw it is asked again at the keepalive's pace,
// never faster, and only while the game keeps the address; a new port in an answer moves
// the report.
TEST(StunKeepalive, AFoundAddressIsAskedAgainAtItsPaceAndAMovedPortIsReported)
{
    const uint32_t pace = 300;
    OwnServers servers(40000, 40000);
    DrivenProbe driven({{"127.0.0.1", servers.ports[0]}}, pace);
    driven.probe.keep_alive(true);
    ASSERT_TRUE(driven.serve_until([&] { return driven.probe.report().state == STUN_FOUND; }));
    const int found = servers.asked[0];   // the first request and the TTL probes
    EXPECT_TRUE(driven.serve_until([&] { return servers.asked[0] >= found + 3; }))
        << "the server was asked " << servers.asked[0] - found << " times again";
    // However the machine holds the test up, one request a pace at the most.
    const int before = servers.asked[0];
    driven.serve_for(std::chrono::milliseconds(10 * pace));
    EXPECT_LE(servers.asked[0] - before, 11);

    driven.probe.keep_alive(false);
    driven.serve_for(std::chrono::milliseconds(pace));
    const int off = servers.asked[0];
    driven.serve_for(std::chrono::milliseconds(4 * pace));
    EXPECT_EQ(servers.asked[0], off) << "asked while the address is not kept";

    EXPECT_EQ(driven.probe.report().moves, 0);
    servers.told[0] = 40002;
    driven.probe.keep_alive(true);
    ASSERT_TRUE(driven.serve_until([&] { return driven.probe.report().port == 40002; }));
    EXPECT_EQ(driven.probe.report().moves, 1);
    EXPECT_EQ(driven.probe.report().ip, loopback(1));
    EXPECT_EQ(driven.probe.report().state, STUN_FOUND);
}

// The host asks once more as it starts to punch: at once, though the next keepalive is a
// minute away, and a port that moved is reported then.
TEST(StunKeepalive, AskedNowTheServerIsAskedAtOnce)
{
    OwnServers servers(40000, 40000);
    DrivenProbe driven({{"127.0.0.1", servers.ports[0]}}, 60000);
    driven.probe.keep_alive(true);
    ASSERT_TRUE(driven.serve_until([&] { return driven.probe.report().state == STUN_FOUND; }));
    servers.told[0] = 40003;
    driven.probe.ask_now();
    ASSERT_TRUE(driven.serve_until([&] { return driven.probe.report().port == 40003; }));
    EXPECT_EQ(driven.probe.report().moves, 1);
}

// A router that forgets an idle mapping after 5 s and gives the next datagram a new port:
// the host's keepalive sees the new port and its invite code changes; a guest that joins by
// the new code, with its reply code typed on the host, is in. A guest that waits for a punch
// keeps asking its own server meanwhile.
TEST_F(StunTest, ANewOutsidePortChangesTheCodeAndTheMatchStarts)
{
    Coturn coturn;
    ASSERT_TRUE(coturn.ready) << "coturn did not answer on port " << coturn.port;
    const uint16_t host_port = free_port();
    ForgetfulRouter router(host_port, coturn.port, std::chrono::seconds(5));
    std::unique_ptr<NetLink> host = NetLink::host(host_port, {{"127.0.0.1", router.fronts[0]}});
    ASSERT_TRUE(within_seconds([&] { return settled(*host); }));
    const StunReport first = host->stun_report();
    ASSERT_EQ(first.state, STUN_FOUND);
    EXPECT_EQ(first.port, router.outside.load());
    const std::string first_code = host_reach(nullptr, first, host->port, host->invite_secret).code;

    OwnServers own(41000, 41000);
    Invitation waiting;
    waiting.reply_needed = true;
    waiting.stun_servers = {{"127.0.0.1", own.ports[0]}, {"127.0.0.1", own.ports[1]}};
    std::unique_ptr<NetLink> waiter = NetLink::join("127.0.0.1", first.port, waiting);
    ASSERT_TRUE(within_seconds([&] { return settled(*waiter); }));
    const int waiter_asked = own.asked[0] + own.asked[1];

    // The mapping is forgotten 5 s after the asking; the keepalive at 15 s makes a new one.
    const auto within_a_keepalive = std::chrono::milliseconds(STUN_KEEPALIVE_MS + BUSY_MACHINE_MS);
    EXPECT_TRUE(within_seconds([&] { return host->stun_report().moves == 1; }, within_a_keepalive));
    const StunReport moved = host->stun_report();
    EXPECT_EQ(router.mappings, 2);
    EXPECT_NE(moved.port, first.port);
    EXPECT_EQ(moved.port, router.outside.load());
    const std::string code = host_reach(nullptr, moved, host->port, host->invite_secret).code;
    EXPECT_NE(code, first_code);
    InviteAddress invite;
    ASSERT_EQ(decode_invite(code, invite), INVITE_OK) << code;
    EXPECT_EQ(invite.port, moved.port);
    EXPECT_TRUE(invite.reply_needed);

    Invitation invitation = reply_invitation(invite.secret, coturn_servers(coturn));
    std::unique_ptr<NetLink> guest = NetLink::join(ipv4_text(invite.ip), invite.port, invitation);
    ASSERT_TRUE(within_seconds([&] { return settled(*guest); }));
    const StunReport reply = guest->stun_report();
    ASSERT_EQ(reply.state, STUN_FOUND);
    router.places[1] = reply.port;
    ReplyAddress through_router;
    through_router.ip = loopback(1);
    through_router.port = router.fronts[1];
    host->punch(through_router);
    ASSERT_TRUE(within_seconds([&] {
        return host->state() == LINK_PLAYING && guest->state() == LINK_PLAYING;
    })) << "guest " << guest->state() << ": " << guest->problem();
    guest->send(numbered(9));
    Message message;
    ASSERT_TRUE(within_seconds([&] { return host->receive(message); }));
    EXPECT_EQ(message.match, 9);
    EXPECT_EQ(router.mappings, 2);

    EXPECT_TRUE(within_seconds([&] { return own.asked[0] + own.asked[1] > waiter_asked; },
                               within_a_keepalive))
        << "the waiting guest never asked its STUN server again";
    EXPECT_EQ(waiter->state(), LINK_CONNECTING);
}

} // namespace
