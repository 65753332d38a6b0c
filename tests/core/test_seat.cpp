// A seat that knows the values it wants moves the panel there as a person would: through
// the panel's own buttons, one held button and one value at a time, 0.1 a tick.
#include <gtest/gtest.h>

#include "computer.h"
#include "seat.h"

#include <cmath>

namespace {

// Ticks of pointer_towards fed through the panel's own pointer step, as the aiming turn does.
struct Moves {
    AimValues values;
    int ticks;          // until the pointer came to rest
    int value_changes;  // ticks in which more than one value moved (must stay 0)
    int whirring;       // ticks that asked the gears to run
};

Moves run_towards(AimValues values, const AimValues &target, const TurnBounds &bounds)
{
    Moves run = {values, 0, 0, 0};
    for (; run.ticks < 10000; ++run.ticks) {
        const SeatPointer held = pointer_towards(run.values, target, bounds);
        const Pointer pointer = {held.x, held.y, held.left_button};
        const PointerStep step = pointer_step(pointer, run.values, bounds);
        const int moved = (step.values.power != run.values.power) +
                          (step.values.alpha != run.values.alpha) +
                          (step.values.theta != run.values.theta);
        run.value_changes += moved > 1;
        run.whirring += step.sound == ADJUST_START;
        run.values = step.values;
        if (pointer_at_rest(held))
            break;
    }
    return run;
}

} // namespace

TEST(PointerTowards, ReachesEachValueAtTheHeldButtonsPace)
{
    const TurnBounds bounds = PLAYER2_AIMING.bounds;
    struct Case {
        const char *what;
        AimValues target;
        int ticks;      // 0.1 a tick: the distance in tenths
        int whirring;   // elevation and turn whirr, power does not
    } cases[] = {
        {"nothing to do", {50.0f, 30.0f, 180.0f}, 0, 0},
        {"power up", {62.3f, 30.0f, 180.0f}, 123, 0},
        {"power down", {41.0f, 30.0f, 180.0f}, 90, 0},
        {"elevation", {50.0f, 44.5f, 180.0f}, 145, 145},
        {"turn down", {50.0f, 30.0f, 171.2f}, 88, 88},
        {"all three", {55.0f, 25.0f, 185.0f}, 150, 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Moves run = run_towards({50.0f, 30.0f, 180.0f}, c.target, bounds);
        EXPECT_EQ(run.ticks, c.ticks);
        EXPECT_EQ(run.value_changes, 0);
        EXPECT_EQ(run.whirring, c.whirring);
        EXPECT_NEAR(run.values.power, c.target.power, 0.05);
        EXPECT_NEAR(run.values.alpha, c.target.alpha, 0.05);
        EXPECT_NEAR(run.values.theta, c.target.theta, 0.05);
    }
}

TEST(PointerTowards, StopsAtThePanelsLimits)
{
    // Targets past the panel's limits end where a person holding the button would.
    const TurnBounds bounds = PLAYER2_AIMING.bounds;
    const Moves high = run_towards({50.0f, 30.0f, 180.0f}, {99.0f, 120.0f, 400.0f}, bounds);
    EXPECT_NEAR(high.values.power, 70.0, 0.06);
    EXPECT_NEAR(high.values.alpha, 90.0, 0.06);
    EXPECT_NEAR(high.values.theta, 270.0, 0.06);
    EXPECT_LT(high.ticks, 10000);
    const Moves low = run_towards({50.0f, 30.0f, 180.0f}, {-5.0f, 0.0f, 0.0f}, bounds);
    EXPECT_NEAR(low.values.power, 10.0, 0.06);
    EXPECT_NEAR(low.values.alpha, 15.0, 0.06);
    EXPECT_NEAR(low.values.theta, 90.0, 0.06);
    EXPECT_LT(low.ticks, 10000);
}

TEST(ComputerSeat, SetsItsAimThroughThePanelThenFires)
{
    // Player 2 at the far side with the other cannon 34 units away and 8 to the side.
    const SeatTurn turn = {2, {50.0f, 30.0f, 180.0f}, PLAYER2_AIMING.bounds, 17, 15, -17, 7, 3.5f};
    for (player2_choice strength : {PLAYER2_COMPUTER_EASY, PLAYER2_COMPUTER_HARD}) {
        SCOPED_TRACE(strength);
        ComputerPlayer twin = make_computer_player(strength, 99);
        const AimValues wanted = computer_aim(
            twin, {turn.from_x, turn.from_z, turn.target_x, turn.target_z, turn.wall_height,
                   turn.values, turn.bounds});

        Seat seat = computer_seat(strength, 99);
        seat.begin_turn(turn);
        AimValues values = turn.values;
        int ticks = 0, first_move = -1, last_move = -1, moves = 0;
        for (; ticks < 5000 && !seat.fire(); ++ticks) {
            seat.tick(values);
            const SeatPointer held = seat.pointer();
            const Pointer pointer = {held.x, held.y, held.left_button};
            const AimValues after = pointer_step(pointer, values, turn.bounds).values;
            if (after.power != values.power || after.alpha != values.alpha || after.theta != values.theta) {
                first_move = first_move < 0 ? ticks : first_move;
                last_move = ticks;
                ++moves;
            }
            values = after;
        }
        ASSERT_TRUE(seat.fire()) << "never fired";
        // A moment to think, one press a tick while setting, a moment before firing.
        EXPECT_GE(first_move, 20);
        EXPECT_EQ(moves, last_move - first_move + 1);
        EXPECT_GE(ticks - last_move, 20);
        EXPECT_NEAR(values.power, wanted.power, 0.05);
        EXPECT_NEAR(values.alpha, wanted.alpha, 0.05);
        EXPECT_NEAR(values.theta, wanted.theta, 0.05);
        EXPECT_GT(moves, 0) << "the computer changed nothing: the test shows no pacing";
    }
}
