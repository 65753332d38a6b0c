// Host names looked up off the game's thread: names and addresses of both families the
// system finds, a name with only an IPv6 address, names it cannot find,
// a lookup left behind while its resolver hangs, and the game's signals kept off its thread.
#include <gtest/gtest.h>

#include "lookup.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Waits up to a bound for a condition another thread brings about. A name server may be
// slow to say that a name does not exist, so the bound is generous.
bool within_seconds(int seconds, const std::function<bool()> &condition)
{
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The address a lookup found, "" when it found none, or "(no answer)" when it took too long.
std::string looked_up(const std::string &name)
{
    const NameLookup lookup(name);
    if (!within_seconds(30, [&] { return lookup.done(); }))
        return "(no answer)";
    IpAddress ip;
    return lookup.found(ip) ? ip_text(ip) : "";
}

TEST(NameLookup, FindsWhatTheSystemFinds)
{
    const struct {
        const char *name;
        const char *ip;   // "" when not found
    } cases[] = {
        {"127.0.0.2", "127.0.0.2"},
        {"::1", "::1"},
        {"2001:db8::10", "2001:db8::10"},
        // .invalid is kept by the internet's rules for names that never exist.
        {"no-such-host.rovodoruvo.invalid", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(looked_up(c.name), c.ip) << c.name;
    // The system's preference between the families decides which of localhost's comes first.
    const std::string localhost = looked_up("localhost");
    EXPECT_TRUE(localhost == "127.0.0.1" || localhost == "::1") << localhost;
}

// A name with only an IPv6 address, from a hosts file of the test's own: the child that
// looks it up sees that file over /etc/hosts in a mount namespace of its own, so no name
// server is asked and the machine's own file is left alone. What the child found, "" for
// nothing, or "(no namespace)" when the system would not give it one.
std::string looked_up_in_own_hosts(const std::string &hosts, const std::string &name)
{
    int answer[2];
    if (pipe(answer) != 0)
        return "(no pipe)";
    const pid_t child = fork();
    if (child == 0) {
        close(answer[0]);
        char path[] = "/tmp/rovodoruvo-hosts-XXXXXX";
        const int file = mkstemp(path);
        std::string found = "(no namespace)";
        if (file >= 0 && write(file, hosts.data(), hosts.size()) == static_cast<ssize_t>(hosts.size()) &&
            unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            mount(path, "/etc/hosts", nullptr, MS_BIND, nullptr) == 0)
            found = looked_up(name);
        if (file >= 0)
            unlink(path);
        const ssize_t written = write(answer[1], found.data(), found.size());
        _exit(written == static_cast<ssize_t>(found.size()) ? 0 : 1);
    }
    close(answer[1]);
    std::string found;
    char buffer[256];
    for (ssize_t got; (got = read(answer[0], buffer, sizeof buffer)) > 0;)
        found.append(buffer, static_cast<std::size_t>(got));
    close(answer[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return found;
}

TEST(NameLookup, FindsANameWithOnlyAnIpv6Address)
{
    const std::string found = looked_up_in_own_hosts(
        "127.0.0.1 localhost\n2001:db8::10 v6-only.rovodoruvo.test\n", "v6-only.rovodoruvo.test");
    if (found == "(no namespace)")
        GTEST_SKIP() << "no mount namespace here: the test needs root";
    EXPECT_EQ(found, "2001:db8::10");
}

// A resolver that holds the lookup's thread until the test lets it go.
struct Held {
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
    bool let_go_in_time = false;   // released by the test, not by the resolver's own bound
};

NameLookup::Resolver held_resolver(const std::shared_ptr<Held> &held)
{
    return [held](const std::string &, IpAddress &ip) {
        std::unique_lock<std::mutex> guard(held->lock);
        held->entered = true;
        held->changed.notify_all();
        // Bounded, so that a lookup that waits for its resolver fails the test instead of
        // hanging it.
        held->let_go_in_time = held->changed.wait_for(guard, std::chrono::seconds(10),
                                                      [&] { return held->released; });
        ip = IpAddress::ipv4(0x0b000001);
        return true;
    };
}

// The game leaves (ESC) while the name server has not answered: the lookup goes at once,
// and its thread, let go later, finishes without it.
TEST(NameLookup, LeftBehindWhileTheResolverHangs)
{
    const auto held = std::make_shared<Held>();
    {
        const NameLookup lookup("slow.example.org", held_resolver(held));
        std::unique_lock<std::mutex> guard(held->lock);
        ASSERT_TRUE(held->changed.wait_for(guard, std::chrono::seconds(30),
                                           [&] { return held->entered; }));
        guard.unlock();
        IpAddress ip;
        EXPECT_FALSE(lookup.done());
        EXPECT_FALSE(lookup.found(ip));
    }
    {
        std::lock_guard<std::mutex> guard(held->lock);
        held->released = true;
        held->changed.notify_all();
    }
    // The thread lets go of its resolver, and so of held, as it ends.
    ASSERT_TRUE(within_seconds(30, [&] { return held.use_count() == 1; }));
    // Read under the lock the thread wrote it under: the count alone orders nothing.
    std::lock_guard<std::mutex> guard(held->lock);
    EXPECT_TRUE(held->let_go_in_time) << "the lookup waited for its resolver as it went";
}

// SIGTERM, SIGINT and SIGHUP end the game in order on its main thread: the lookup's thread
// never takes one, and the thread that starts a lookup keeps its own mask.
TEST(NameLookup, TheGameSignalsStayWithTheGame)
{
    const int game_signals[] = {SIGTERM, SIGINT, SIGHUP};
    const auto blocked_there = std::make_shared<std::atomic<int>>(0);
    const NameLookup lookup("any", [game_signals, blocked_there](const std::string &, IpAddress &) {
        sigset_t mask;
        pthread_sigmask(SIG_BLOCK, nullptr, &mask);
        for (const int signal_number : game_signals)
            *blocked_there += sigismember(&mask, signal_number);
        return false;
    });
    ASSERT_TRUE(within_seconds(30, [&] { return lookup.done(); }));
    EXPECT_EQ(*blocked_there, 3);
    sigset_t here;
    pthread_sigmask(SIG_BLOCK, nullptr, &here);
    for (const int signal_number : game_signals)
        EXPECT_EQ(sigismember(&here, signal_number), 0) << signal_number;
}

} // namespace
