// The game clock: the timer callback the game installs feeds the context's ticks sixty
// times a second of real time.
// GoogleTest first: the X11 headers that come with AllegroGL define None as a macro.
#include <gtest/gtest.h>

#include "game.h"
#include "gl_window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A moment the count was seen to change: when, and what it had come to.
struct Delivery {
    double seconds;
    int ticks;
};

} // namespace

// Allegro's timer thread makes up for lost time: when a busy machine wakes it late, it adds
// every tick that came due at once, so a count is never ahead of real time and is right at
// the moment it is delivered. The count this test sees may still be behind, when either
// thread was kept waiting. Seen as points (time, count), every point lies on or below the
// line of the true rate, and the points seen in time lie on it: the rate is the slope of
// the line that passes over all the points of the first second and the last of three and
// touches both groups.
TEST(GameClock, CountsSixtyStepsASecond)
{
    open_test_window(320, 240);
    Context &ctx = test_context();
    start_game_clock(ctx);
    ctx.ticks = 0;
    const Clock::time_point start = Clock::now();
    std::vector<Delivery> seen;
    int last = 0;
    for (;;) {
        // The count before the time: the count is then never ahead of the time it is given.
        const int ticks = ctx.ticks;
        const double now = std::chrono::duration<double>(Clock::now() - start).count();
        if (now >= 3.0)
            break;
        if (ticks != last) {
            seen.push_back({now, ticks});
            last = ticks;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    std::vector<Delivery> first, last_second;
    for (const Delivery &d : seen) {
        if (d.seconds < 1.0)
            first.push_back(d);
        else if (d.seconds >= 2.0)
            last_second.push_back(d);
    }
    ASSERT_FALSE(first.empty() || last_second.empty()) << seen.size() << " deliveries seen in 3 s";
    // Through each early point, the least steep line that passes over every late point;
    // the least steep of those passes over the early points too.
    double rate = 1e9;
    for (const Delivery &early : first) {
        double over_all_late = 0.0;
        for (const Delivery &late : last_second)
            over_all_late = std::max(over_all_late,
                                     (late.ticks - early.ticks) / (late.seconds - early.seconds));
        rate = std::min(rate, over_all_late);
    }
    std::printf("%d steps in 3 s, %zu deliveries: %.2f a second\n", last, seen.size(), rate);
    EXPECT_NEAR(rate, GAME_SPEED, GAME_SPEED * 0.02);
}
