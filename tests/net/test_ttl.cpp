// The socket's TTL around a low datagram, on a system that will not lower it, or will not set
// it back: this program's own setsockopt stands in front of the C library's and refuses the
// IP_TTL (and IPv6 hop limit) values a case names. The datagrams go to a socket of the test's
// on 127.0.0.1 or ::1, which reads the TTL each one arrived with.
#include "link_helpers.h"

#include "stun.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

namespace {

// Which IP_TTL values setsockopt refuses.
enum refusal : int {
    REFUSE_NONE = 0,
    REFUSE_LOW = 1,       // 1..3: the punch's and the TTL probes' own
    REFUSE_BACK = 2,      // any other number: the one the socket had
    REFUSE_DEFAULT = 4    // -1: the system's default
};
std::atomic<int> refused{REFUSE_NONE};

bool refuses(int ttl)
{
    const int what = ttl == -1 ? REFUSE_DEFAULT : ttl >= 1 && ttl <= 3 ? REFUSE_LOW : REFUSE_BACK;
    return (refused.load() & what) != 0;
}

} // namespace

extern "C" int setsockopt(int fd, int level, int name, const void *value, socklen_t length)
{
    using real_setsockopt = int (*)(int, int, int, const void *, socklen_t);
    static const auto real = reinterpret_cast<real_setsockopt>(dlsym(RTLD_NEXT, "setsockopt"));
    const bool ttl = (level == IPPROTO_IP && name == IP_TTL) ||
                     (level == IPPROTO_IPV6 && name == IPV6_UNICAST_HOPS);
    if (ttl && length == sizeof(int) && refuses(*static_cast<const int *>(value))) {
        errno = EPERM;
        return -1;
    }
    return real(fd, level, name, value, length);
}

namespace {

// The TTL a socket gives its IPv4 datagrams, or its IPv6 hop limit.
int ttl_of(int fd, bool v6 = false)
{
    int ttl = 0;
    socklen_t length = sizeof ttl;
    EXPECT_EQ(getsockopt(fd, v6 ? IPPROTO_IPV6 : IPPROTO_IP, v6 ? IPV6_UNICAST_HOPS : IP_TTL, &ttl,
                         &length), 0);
    return ttl;
}

// A UDP socket on 127.0.0.1 (or ::1) that reads the TTL (hop limit) of what arrives.
class Receiver {
public:
    explicit Receiver(bool v6_ = false) : v6(v6_), fd(socket(v6_ ? AF_INET6 : AF_INET, SOCK_DGRAM, 0))
    {
        sockaddr_storage address = {};
        socklen_t length = sizeof(sockaddr_in);
        if (v6) {
            reinterpret_cast<sockaddr_in6 *>(&address)->sin6_family = AF_INET6;
            reinterpret_cast<sockaddr_in6 *>(&address)->sin6_addr = in6addr_loopback;
            length = sizeof(sockaddr_in6);
        } else {
            reinterpret_cast<sockaddr_in *>(&address)->sin_family = AF_INET;
            reinterpret_cast<sockaddr_in *>(&address)->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        }
        const int on = 1;
        if (fd < 0 ||
            setsockopt(fd, v6 ? IPPROTO_IPV6 : IPPROTO_IP, v6 ? IPV6_RECVHOPLIMIT : IP_RECVTTL, &on,
                       sizeof on) != 0 ||
            bind(fd, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            ADD_FAILURE() << "no UDP socket on " << (v6 ? "::1" : "127.0.0.1");
        port = ntohs(v6 ? reinterpret_cast<sockaddr_in6 *>(&address)->sin6_port
                        : reinterpret_cast<sockaddr_in *>(&address)->sin_port);
    }
    ~Receiver() { close(fd); }

    // Where the datagrams are sent.
    Endpoint endpoint() const
    {
        if (!v6)
            return Endpoint{IpAddress::ipv4(INADDR_LOOPBACK), port};
        Ipv6Bytes loopback{};
        loopback[15] = 1;
        return Endpoint{IpAddress::ipv6(loopback), port};
    }

    // The next datagram's first byte and the TTL it arrived with; false when none came
    // within the bound.
    bool next(uint8_t &first, int &ttl)
    {
        pollfd wait = {fd, POLLIN, 0};
        if (poll(&wait, 1, 5000 + BUSY_MACHINE_MS) != 1)
            return false;
        uint8_t data[64] = {};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
        iovec part = {data, sizeof data};
        msghdr message = {};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        if (recvmsg(fd, &message, 0) <= 0)
            return false;
        first = data[0];
        ttl = 0;
        for (cmsghdr *c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c))
            if ((c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL) ||
                (c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_HOPLIMIT))
                ttl = *reinterpret_cast<const int *>(CMSG_DATA(c));
        return true;
    }

    const bool v6;
    const int fd;
    uint16_t port = 0;
};

class TtlTest : public ::testing::Test {
protected:
    void TearDown() override { refused = REFUSE_NONE; }
};

// The game's port: an IPv4 socket where the system has no IPv6, else a dual-stack one, which
// sends IPv4 datagrams (under IP_TTL, which Linux applies to them too) and IPv6 ones (under
// their hop limit).
struct Family {
    const char *what;
    bool dual_stack;   // the sending socket's
    bool v6;           // the datagram's
};

void PrintTo(const Family &family, std::ostream *out) { *out << family.what; }

class LowDatagram : public TtlTest, public ::testing::WithParamInterface<Family> {};

bool has_ipv6_loopback()
{
    const int fd = socket(AF_INET6, SOCK_DGRAM, 0);
    sockaddr_in6 address = {};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    const bool bound = fd >= 0 && bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    close(fd);
    return bound;
}

int sending_socket(bool dual_stack)
{
    const int fd = socket(dual_stack ? AF_INET6 : AF_INET, SOCK_DGRAM, 0);
    const int off = 0;
    if (dual_stack) {
        EXPECT_EQ(setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off), 0);
    }
    return fd;
}

// A low datagram is sent at its TTL and the socket set back, or not sent at all; a socket
// that cannot be set back is tried at the system's default, and said to be left low only
// when that fails too. A marker at the system's TTL follows each, so that a datagram that
// was not sent is told from one that is slow.
TEST_P(LowDatagram, NeverLeavesTheSocketLowUnseen)
{
    const Family family = GetParam();
    if (family.v6 && !has_ipv6_loopback())
        GTEST_SKIP() << "this system has no ::1";
    const int system_ttl = ttl_of(Receiver(family.v6).fd, family.v6);
    const int own_ttl = system_ttl - 7;   // the socket's, before the low datagram
    const int level = family.v6 ? IPPROTO_IPV6 : IPPROTO_IP, name = family.v6 ? IPV6_UNICAST_HOPS : IP_TTL;
    const struct {
        const char *what;
        int refuse;
        ttl_trouble trouble;
        bool sent_low;
        int ttl_after;
    } cases[] = {
        {"a system that does as asked", REFUSE_NONE, TTL_FINE, true, own_ttl},
        {"no lowering", REFUSE_LOW, TTL_NOT_LOWERED, false, own_ttl},
        {"no setting back, the default taken", REFUSE_BACK, TTL_FINE, true, system_ttl},
        {"neither setting back nor the default", REFUSE_BACK | REFUSE_DEFAULT, TTL_LEFT_LOW, true, 2},
    };
    for (const auto &c : cases) {
        Receiver receiver(family.v6);
        const int fd = sending_socket(family.dual_stack);
        ASSERT_EQ(setsockopt(fd, level, name, &own_ttl, sizeof own_ttl), 0);
        refused = c.refuse;
        const uint8_t low = 'L', marker = 'M';
        EXPECT_EQ(send_datagram(fd, receiver.endpoint(), &low, 1, 2), c.trouble) << c.what;
        refused = REFUSE_NONE;
        EXPECT_EQ(ttl_of(fd, family.v6), c.ttl_after) << c.what;
        ASSERT_EQ(send_datagram(fd, receiver.endpoint(), &marker, 1), TTL_FINE) << c.what;
        uint8_t first = 0;
        int ttl = 0;
        ASSERT_TRUE(receiver.next(first, ttl)) << c.what;
        if (c.sent_low) {
            EXPECT_EQ(first, low) << c.what;
            EXPECT_EQ(ttl, 2) << c.what;
            ASSERT_TRUE(receiver.next(first, ttl)) << c.what;
        }
        EXPECT_EQ(first, marker) << c.what << ": a datagram left that should not have";
        EXPECT_EQ(ttl, c.ttl_after) << c.what;
        close(fd);
    }
}

INSTANTIATE_TEST_SUITE_P(Families, LowDatagram,
                         ::testing::Values(Family{"IPv4 socket", false, false},
                                           Family{"dual-stack socket, IPv4 datagram", true, false},
                                           Family{"dual-stack socket, IPv6 datagram", true, true}),
                         [](const ::testing::TestParamInfo<Family> &info) {
                             return std::string(info.param.dual_stack ? "DualStack" : "Ipv4Socket") +
                                    (info.param.v6 ? "Ipv6" : "Ipv4");
                         });

// The host's punch on such a system: the player reads why on the status line (the news),
// and standard error says it too; a punch that could not go low does not go at all until
// its low packets are over.
TEST_F(TtlTest, TheHostSaysWhenThePunchsTtlFails)
{
    NetLibrary library;
    const struct {
        const char *what;
        int refuse;
        const char *news;
        int first_ttl;   // of the first punch that arrives
    } cases[] = {
        {"no lowering", REFUSE_LOW, TTL_NOT_LOWERED_TEXT, -1},
        {"no setting back at all", REFUSE_BACK | REFUSE_DEFAULT, TTL_LEFT_LOW_TEXT, 3},
    };
    for (const auto &c : cases) {
        Receiver receiver;
        const int system_ttl = ttl_of(receiver.fd);
        std::unique_ptr<NetLink> host = NetLink::host(0);
        refused = c.refuse;
        testing::internal::CaptureStderr();
        ReplyAddress guest;
        guest.ip = INADDR_LOOPBACK;
        guest.port = receiver.port;
        host->punch(guest);
        std::string news;
        const bool told = within_seconds([&] {
            news = host->take_news();
            return !news.empty();
        });
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(told) << c.what;
        EXPECT_EQ(news, c.news) << c.what;
        EXPECT_NE(said.find(c.news), std::string::npos) << c.what << ", standard error: " << said;
        uint8_t first = 0;
        int ttl = 0;
        ASSERT_TRUE(receiver.next(first, ttl)) << c.what;
        EXPECT_EQ(ttl, c.first_ttl < 0 ? system_ttl : c.first_ttl) << c.what;
        refused = REFUSE_NONE;
    }
}

// A reply code that gives the guest's router's mapping is punched at full TTL from the first
// packet: that router forwards at once, and no answer of its own can shut the way. Any other
// reply code is punched low first.
TEST_F(TtlTest, AMappedGuestIsPunchedAtFullTtlFromTheFirst)
{
    NetLibrary library;
    for (const bool mapped : {false, true}) {
        Receiver receiver;
        const int system_ttl = ttl_of(receiver.fd);
        std::unique_ptr<NetLink> host = NetLink::host(0);
        ReplyAddress guest;
        guest.ip = INADDR_LOOPBACK;
        guest.port = receiver.port;
        guest.mapped = mapped;
        host->punch(guest);
        uint8_t first = 0;
        int ttl = 0;
        ASSERT_TRUE(receiver.next(first, ttl)) << "mapped " << mapped;
        EXPECT_EQ(ttl, mapped ? system_ttl : punch_ttl(StunReport())) << "mapped " << mapped;
    }
}

} // namespace
