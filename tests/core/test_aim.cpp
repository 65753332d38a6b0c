// The aiming panel's pointer step: which button a held pointer is on, how far each value
// may go, what the adjust sound does, and how the two players' turns differ.
#include <gtest/gtest.h>

#include "aim.h"

#include <cstdio>
#include <string>

namespace {

// The tick counts expected below follow from these values: at 0.1 a tick, power is 200 ticks from
// 70 and 400 from 10, and elevation is 600 from 90. Changing one changes those counts.
const AimValues START = {50.0f, 30.0f, 0.0f};

Pointer held_at(int x, int panel_y)
{
    return {x, panel_y, true};
}

// Rounds to one decimal, so a power a little under 70 still reads "70.0". The sign survives the
// rounding: a tiny negative value gives "-0.0", which does not match "0.0".
std::string shown(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

struct Case {
    const char *what;
    int x, y;                   // panel pixels
    AimValues after;
    // What the tick asks of the sound, checked even where no value moves.
    adjust_sound sound;
};

// Gives a failed check a word to print instead of a number. Whatever is neither start nor stop
// reads as "leave".
const char *sound_name(adjust_sound sound)
{
    return sound == ADJUST_START ? "start" : sound == ADJUST_STOP ? "stop" : "leave";
}

} // namespace

// Each button is probed on its first and last row and on the rows just outside. For power + rows
// 40 and 46 move the value, 39 and 47 do not. Across, 130 and 141 are on the column, 129 and 142
// beside it.
TEST(PointerStep, EachButtonMovesItsValueFromItsFirstToItsLastPixel)
{
    // The power rows expect a stop even while the value moves, as power has no gear sound;
    // elevation and turn expect a start.
    const Case cases[] = {
        {"power + top", 130, 40, {50.1f, 30.0f, 0.0f}, ADJUST_STOP},
        {"power + bottom", 141, 46, {50.1f, 30.0f, 0.0f}, ADJUST_STOP},
        {"power - top", 135, 55, {49.9f, 30.0f, 0.0f}, ADJUST_STOP},
        {"power - bottom", 135, 61, {49.9f, 30.0f, 0.0f}, ADJUST_STOP},
        {"elevation + top", 135, 75, {50.0f, 30.1f, 0.0f}, ADJUST_START},
        {"elevation + bottom", 135, 81, {50.0f, 30.1f, 0.0f}, ADJUST_START},
        {"elevation - top", 135, 90, {50.0f, 29.9f, 0.0f}, ADJUST_START},
        {"elevation - bottom", 135, 96, {50.0f, 29.9f, 0.0f}, ADJUST_START},
        {"turn + top", 135, 110, {50.0f, 30.0f, 0.1f}, ADJUST_START},
        {"turn + bottom", 135, 116, {50.0f, 30.0f, 0.1f}, ADJUST_START},
        {"turn - top", 130, 125, {50.0f, 30.0f, -0.1f}, ADJUST_START},
        {"turn - bottom", 141, 131, {50.0f, 30.0f, -0.1f}, ADJUST_START},
        // Between and around the buttons nothing moves and the gears fall silent.
        {"above power +", 135, 39, START, ADJUST_STOP},
        {"below power +", 135, 47, START, ADJUST_STOP},
        {"above power -", 135, 54, START, ADJUST_STOP},
        {"below power -", 135, 62, START, ADJUST_STOP},
        {"above elevation +", 135, 74, START, ADJUST_STOP},
        {"below elevation +", 135, 82, START, ADJUST_STOP},
        {"above elevation -", 135, 89, START, ADJUST_STOP},
        {"below elevation -", 135, 97, START, ADJUST_STOP},
        {"above turn +", 135, 109, START, ADJUST_STOP},
        {"below turn +", 135, 117, START, ADJUST_STOP},
        {"above turn -", 135, 124, START, ADJUST_STOP},
        {"below turn -", 135, 132, START, ADJUST_STOP},
        // Beside the column the pointer is ignored: a sound that was going keeps going.
        {"left of elevation +", 129, 78, START, ADJUST_LEAVE},
        {"right of elevation +", 142, 78, START, ADJUST_LEAVE},
        {"left of power -", 129, 58, START, ADJUST_LEAVE},
        {"right of turn -", 142, 128, START, ADJUST_LEAVE},
    };
    for (const Case &c : cases) {
        // One tick, from START again for every case, so no case depends on the one before.
        const PointerStep step = pointer_step(held_at(c.x, c.y), START, PLAYER1_AIMING.bounds);
        // Compared exactly, not within a tolerance: the step has to give the very float nearest
        // 50.1, so a change in how it rounds fails here.
        EXPECT_EQ(step.values.power, c.after.power) << c.what;
        EXPECT_EQ(step.values.alpha, c.after.alpha) << c.what;
        EXPECT_EQ(step.values.theta, c.after.theta) << c.what;
        EXPECT_STREQ(sound_name(step.sound), sound_name(c.sound)) << c.what;
    }
}

TEST(PointerStep, ReleasedButtonStopsTheSoundAndMovesNothing)
{
    // On elevation + (rows 75 to 81), where a held button would raise 30.0 to 30.1. Only the
    // button's state keeps it still.
    Pointer up = held_at(135, 78);
    up.left_button = false;
    const PointerStep step = pointer_step(up, START, PLAYER1_AIMING.bounds);
    EXPECT_EQ(step.values.alpha, START.alpha);
    EXPECT_EQ(step.sound, ADJUST_STOP);
}

namespace {

// Holds one button for a number of ticks and records what the sound did on each.
struct Hold {
    AimValues values;
    int ticks_moved = 0;
    // Stays 0 if no tick started the sound, which is how the power test shows silence.
    int last_start = 0;   // the last tick (1-based) that started the sound
    int first_stop = 0;   // the first tick that stopped it
};

// Feeds each tick's values into the next, so float error builds up as it does in a long press. The
// x of 135 is inside the button column; panel_y picks the button.
Hold hold(int panel_y, AimValues values, const TurnBounds &bounds, int ticks)
{
    Hold h;
    h.values = values;
    for (int tick = 1; tick <= ticks; ++tick) {
        const PointerStep step = pointer_step(held_at(135, panel_y), h.values, bounds);
        // Must run before h.values is overwritten below, since it compares the old values with the
        // new. A change of any size counts as one moved tick.
        if (step.values.power != h.values.power || step.values.alpha != h.values.alpha ||
            step.values.theta != h.values.theta)
            ++h.ticks_moved;
        if (step.sound == ADJUST_START)
            h.last_start = tick;
        if (step.sound == ADJUST_STOP && h.first_stop == 0)
            h.first_stop = tick;
        h.values = step.values;
    }
    return h;
}

} // namespace

TEST(PointerStep, PowerClimbsToJustUnder70AndFallsToJustOver10InSilence)
{
    // One tick short of the top: 199 steps of 0.1 from 50 come to about 69.9, and the float sum
    // lies just below it.
    const Hold before = hold(43, START, PLAYER1_AIMING.bounds, 199);
    EXPECT_LT(before.values.power, 69.9);

    // Far more ticks than the 200 needed, so the other 800 show that the value stays put at its
    // limit.
    const Hold up = hold(43, START, PLAYER1_AIMING.bounds, 1000);
    EXPECT_EQ(up.ticks_moved, 200);
    EXPECT_GT(up.values.power, 69.9);
    EXPECT_LT(up.values.power, 70.0);
    EXPECT_EQ(shown(up.values.power), "70.0");
    EXPECT_EQ(up.last_start, 0);
    EXPECT_EQ(up.first_stop, 1);

    const Hold down = hold(58, START, PLAYER1_AIMING.bounds, 1000);
    EXPECT_EQ(down.ticks_moved, 400);
    EXPECT_GT(down.values.power, 10.0);
    EXPECT_LT(down.values.power, 10.1);
    EXPECT_EQ(shown(down.values.power), "10.0");
    EXPECT_EQ(down.last_start, 0);
}

TEST(PointerStep, ElevationReaches90AndTheTickThatGetsThereStopsTheGears)
{
    // Exactly the 600 ticks from 30 to 90. Ticks 1 to 599 start the gears; tick 600 still moves
    // the value but already stops them.
    const Hold up = hold(78, START, PLAYER1_AIMING.bounds, 600);
    EXPECT_EQ(up.ticks_moved, 600);
    EXPECT_EQ(shown(up.values.alpha), "90.0");
    EXPECT_EQ(up.last_start, 599);
    EXPECT_EQ(up.first_stop, 600);

    // Held at the limit: no change, the sound stays stopped.
    const Hold at_limit = hold(78, up.values, PLAYER1_AIMING.bounds, 5);
    EXPECT_EQ(at_limit.ticks_moved, 0);
    EXPECT_EQ(at_limit.last_start, 0);
    EXPECT_EQ(at_limit.first_stop, 1);

    const Hold down = hold(93, START, PLAYER1_AIMING.bounds, 1000);
    // The last step may land slightly past 15, so a range is checked here and not a tick count.
    EXPECT_LE(down.values.alpha, 15.0);
    EXPECT_GT(down.values.alpha, 14.85);
    EXPECT_EQ(down.last_start + 1, down.first_stop);
    EXPECT_EQ(down.ticks_moved, down.first_stop);
}

// Player 2's angles are centred on 180, so 270 is shown as 90.0 and 90 as -90.0.
TEST(PointerStep, EachPlayerTurnsWithinItsOwnBoundsAndReadsZeroAtTheStart)
{
    struct TurnCase {
        const char *what;
        const AimingPlayer &who;
        float start_theta;
        int row;
        const char *shown_after;
        double theta_near;
    };
    const TurnCase cases[] = {
        {"player 1 turn +", PLAYER1_AIMING, 0.0f, 113, "90.0", 90.0},
        {"player 1 turn -", PLAYER1_AIMING, 0.0f, 128, "-90.0", -90.0},
        {"player 2 turn +", PLAYER2_AIMING, 180.0f, 113, "90.0", 270.0},
        {"player 2 turn -", PLAYER2_AIMING, 180.0f, 128, "-90.0", 90.0},
    };
    for (const TurnCase &c : cases) {
        EXPECT_EQ(shown(shown_turn(c.who, c.start_theta)), "0.0") << c.what;
        const AimValues from = {50.0f, 30.0f, c.start_theta};
        // 2000 ticks could turn 200 degrees, over twice the 90 to either bound, so the bound is
        // what ends the turn.
        const Hold turned = hold(c.row, from, c.who.bounds, 2000);
        // One 0.1 step of leeway, plus a little for float error.
        EXPECT_NEAR(turned.values.theta, c.theta_near, 0.1001) << c.what;
        EXPECT_EQ(shown(shown_turn(c.who, turned.values.theta)), c.shown_after) << c.what;
        // The gears run until the tick that reaches the bound, and no further.
        EXPECT_EQ(turned.last_start + 1, turned.first_stop) << c.what;
        // The tick that stops the gears is also the last that moves: were it a tick later,
        // ticks_moved would be one less than first_stop.
        EXPECT_EQ(turned.ticks_moved, turned.first_stop) << c.what;
    }
}
