// The frame loop every phase runs: when the end test, the steps, ESC and the frames
// happen relative to each other, driven by a tick counter and an ESC state the test owns.
#include <gtest/gtest.h>

#include "frame_loop.h"

#include <atomic>
#include <string>

// A phase made of callbacks that writes down what the loop asks of it:
// 'd' end test, 's' step, 'f' frame. Each frame lets `ticks_per_frame` ticks in.
struct ScriptedPhase {
    static const int NEVER = 1 << 30;
    std::atomic<int> counter{0};
    std::string log;
    int steps = 0;
    int frames = 0;
    int done_after_steps = NEVER;    // the end test holds once this many steps have run
    int done_after_frames = NEVER;   // ... or once this many frames have been drawn
    int esc_after_steps = NEVER;     // ESC is down from this step on
    int ticks_per_frame = 0;

    bool run()
    {
        return frame_loop(
            counter,
            [&] { return steps >= esc_after_steps; },
            [&] {
                log += 'd';
                return steps >= done_after_steps || frames >= done_after_frames;
            },
            [&] {
                log += 's';
                ++steps;
            },
            [&] {
                log += 'f';
                ++frames;
                counter += ticks_per_frame;
            });
    }
};

TEST(FrameLoop, TimeBeforeThePhaseIsNotReplayed)
{
    ScriptedPhase phase;
    phase.counter = 500;   // ticks that came in during a menu
    phase.done_after_frames = 1;
    EXPECT_TRUE(phase.run());
    EXPECT_EQ(phase.log, "dfd");
    EXPECT_EQ(phase.steps, 0);
}

TEST(FrameLoop, EndTestComesBeforeTheBatchSoABatchRunsToItsEnd)
{
    ScriptedPhase phase;
    phase.ticks_per_frame = 4;
    phase.done_after_steps = 2;   // met in the middle of the first batch
    EXPECT_TRUE(phase.run());
    EXPECT_EQ(phase.log, "dfdssssfd");
    EXPECT_EQ(phase.steps, 4);
    EXPECT_EQ(phase.counter.load(), 4);   // ticks of the last frame, left for nobody
}

TEST(FrameLoop, ABigBatchIsNotCapped)
{
    ScriptedPhase phase;
    phase.ticks_per_frame = 1000;
    phase.done_after_frames = 2;
    EXPECT_TRUE(phase.run());
    EXPECT_EQ(phase.steps, 1000);
    EXPECT_EQ(phase.frames, 2);
}

TEST(FrameLoop, EscLeavesInTheMiddleOfABatchAfterAStep)
{
    ScriptedPhase phase;
    phase.ticks_per_frame = 5;
    phase.esc_after_steps = 2;
    EXPECT_FALSE(phase.run());
    EXPECT_EQ(phase.log, "dfdss");   // no more steps, no frame, no end test
    EXPECT_EQ(phase.counter.load(), 4);   // the tick whose step saw ESC is not taken off
}

TEST(FrameLoop, PassesWithNoPendingStepStillDrawAFrame)
{
    ScriptedPhase phase;
    phase.done_after_frames = 3;
    EXPECT_TRUE(phase.run());
    EXPECT_EQ(phase.log, "dfdfdfd");
    EXPECT_EQ(phase.steps, 0);
}

TEST(FrameLoop, APhaseFinishedOnEntryRunsNoStepAndDrawsNothing)
{
    ScriptedPhase phase;
    phase.counter = 3;
    phase.done_after_steps = 0;
    phase.esc_after_steps = 0;
    EXPECT_TRUE(phase.run());
    EXPECT_EQ(phase.log, "d");
    EXPECT_EQ(phase.counter.load(), 0);
}
