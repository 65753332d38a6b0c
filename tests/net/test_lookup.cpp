// Host names looked up off the game's thread: names the system finds and names it cannot,
// a lookup left behind while its resolver hangs, and the game's signals kept off its thread.
#include <gtest/gtest.h>

#include "lookup.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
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

TEST(NameLookup, FindsWhatTheSystemFinds)
{
    const struct {
        const char *name;
        bool found;
        uint32_t ip;
    } cases[] = {
        {"localhost", true, 0x7f000001},
        {"127.0.0.2", true, 0x7f000002},
        // .invalid is kept by the internet's rules for names that never exist.
        {"no-such-host.rovodoruvo.invalid", false, 0},
    };
    for (const auto &c : cases) {
        const NameLookup lookup(c.name);
        ASSERT_TRUE(within_seconds(30, [&] { return lookup.done(); })) << c.name;
        uint32_t ip = 0;
        EXPECT_EQ(lookup.found(ip), c.found) << c.name;
        EXPECT_EQ(ip, c.ip) << c.name;
    }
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
    return [held](const std::string &, uint32_t &ip) {
        std::unique_lock<std::mutex> guard(held->lock);
        held->entered = true;
        held->changed.notify_all();
        // Bounded, so that a lookup that waits for its resolver fails the test instead of
        // hanging it.
        held->let_go_in_time = held->changed.wait_for(guard, std::chrono::seconds(10),
                                                      [&] { return held->released; });
        ip = 0x0b000001;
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
        uint32_t ip = 0;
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
    const NameLookup lookup("any", [game_signals, blocked_there](const std::string &, uint32_t &) {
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
