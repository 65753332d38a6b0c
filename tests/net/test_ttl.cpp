// The socket's TTL around a low datagram, on a system that will not lower it, or will not set
// it back: this program's own setsockopt stands in front of the C library's and refuses the
// IP_TTL values a case names. The datagrams go to a socket of the test's on 127.0.0.1, which
// reads the TTL each one arrived with.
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
    if (level == IPPROTO_IP && name == IP_TTL && length == sizeof(int) &&
        refuses(*static_cast<const int *>(value))) {
        errno = EPERM;
        return -1;
    }
    return real(fd, level, name, value, length);
}

namespace {

int ttl_of(int fd)
{
    int ttl = 0;
    socklen_t length = sizeof ttl;
    EXPECT_EQ(getsockopt(fd, IPPROTO_IP, IP_TTL, &ttl, &length), 0);
    return ttl;
}

// A UDP socket on 127.0.0.1 that reads the TTL of what arrives.
class Receiver {
public:
    Receiver()
    {
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        const int on = 1;
        if (fd < 0 || setsockopt(fd, IPPROTO_IP, IP_RECVTTL, &on, sizeof on) != 0 ||
            bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            ADD_FAILURE() << "no UDP socket on 127.0.0.1";
        port = ntohs(address.sin_port);
    }
    ~Receiver() { close(fd); }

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
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL)
                ttl = *reinterpret_cast<const int *>(CMSG_DATA(c));
        return true;
    }

    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    uint16_t port = 0;
};

class TtlTest : public ::testing::Test {
protected:
    void TearDown() override { refused = REFUSE_NONE; }
};

// A low datagram is sent at its TTL and the socket set back, or not sent at all; a socket
// that cannot be set back is tried at the system's default, and said to be left low only
// when that fails too. A marker at the system's TTL follows each, so that a datagram that
// was not sent is told from one that is slow.
TEST_F(TtlTest, ALowDatagramNeverLeavesTheSocketLowUnseen)
{
    const int system_ttl = ttl_of(Receiver().fd);
    const int own_ttl = system_ttl - 7;   // the socket's, before the low datagram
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
        Receiver receiver;
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        ASSERT_EQ(setsockopt(fd, IPPROTO_IP, IP_TTL, &own_ttl, sizeof own_ttl), 0);
        refused = c.refuse;
        const uint8_t low = 'L', marker = 'M';
        EXPECT_EQ(send_datagram(fd, INADDR_LOOPBACK, receiver.port, &low, 1, 2), c.trouble) << c.what;
        refused = REFUSE_NONE;
        EXPECT_EQ(ttl_of(fd), c.ttl_after) << c.what;
        ASSERT_EQ(send_datagram(fd, INADDR_LOOPBACK, receiver.port, &marker, 1), TTL_FINE) << c.what;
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

} // namespace
