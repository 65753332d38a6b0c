// The game clock: the timer callback the game installs feeds speed_counter sixty
// times a second of real time.
// GoogleTest first: the X11 headers that come with AllegroGL define None as a macro.
#include <gtest/gtest.h>

#include "game.h"
#include "gl_window.h"

#include <chrono>
#include <cstdio>
#include <thread>

TEST(GameClock, CountsSixtyStepsASecond)
{
    open_test_window(320, 240);
    start_game_clock();
    speed_counter = 0;
    const auto start = std::chrono::steady_clock::now();
    // The measurement itself is the passing of three seconds.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const int steps = speed_counter;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double rate = steps / seconds;
    std::printf("%d steps in %.3f s: %.2f a second\n", steps, seconds, rate);
    EXPECT_NEAR(rate, GAME_SPEED, GAME_SPEED * 0.02) << steps << " steps in " << seconds << " s";
}
