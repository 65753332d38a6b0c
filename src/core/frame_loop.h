// The frame loop of every interactive phase, apart from the game's clock and keys so
// that a test can drive it with its own.
#pragma once

#include <atomic>

// On entry the step counter is reset, so time spent before the phase is not replayed.
// Then, pass after pass: the phase's end test (once per pass, before the batch); one step
// for every tick that has come in, leaving at once when escape() is true after a step;
// one whole frame. Never sleeps, never caps a batch. Returns true when the end test was
// met, false on escape.
template <typename Done, typename Step, typename Draw, typename Esc>
bool frame_loop(std::atomic<int> &counter, Esc escape, Done done, Step step, Draw draw)
{
    counter = 0;
    for (;;) {
        if (done())
            return true;
        while (counter > 0) {
            step();
            if (escape())
                return false;
            --counter;
        }
        draw();
    }
}
