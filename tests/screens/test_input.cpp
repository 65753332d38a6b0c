// One reading of the keyboard and the mouse per frame, and the controls card's share of
// it: F1 turns the card over and is never a screen's key; ESC hides the card, and the ESC
// that hid it is the card's until it is let go, so that no screen takes it for leaving.
// GoogleTest first: the X11 headers that come with AllegroGL define None as a macro.
#include <gtest/gtest.h>

#include "globals.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <vector>

namespace {

// One reading as the program takes it: presses since the reading before, and held now.
// Then what the card and the screen make of it once the card has taken its keys.
struct Reading {
    int f1_presses;
    bool f1_held;
    int esc_presses;
    bool esc_held;
    bool shown;            // the card is up after this reading
    bool screen_esc_press; // the screen sees ESC pressed
    bool screen_esc_held;  // the screen sees ESC held
};

Input reading_of(int f1_presses, bool f1_held, int esc_presses, bool esc_held)
{
    Input input;
    input.presses[KEY_F1] = static_cast<uint8_t>(f1_presses);
    input.held[KEY_F1] = f1_held;
    input.presses[KEY_ESC] = static_cast<uint8_t>(esc_presses);
    input.held[KEY_ESC] = esc_held;
    return input;
}

} // namespace

TEST(ControlsCard, WhatTheScreensSeeOfF1AndEsc)
{
    struct Case {
        const char *what;
        std::vector<Reading> readings;
    } cases[] = {
        {"nothing pressed", {{0, false, 0, false, false, false, false}}},
        {"F1 shows the card, held F1 does nothing more, F1 again hides it",
         {{1, true, 0, false, true, false, false},
          {0, true, 0, false, true, false, false},
          {0, false, 0, false, true, false, false},
          {1, false, 0, false, false, false, false}}},
        {"two F1 presses in one reading leave the card hidden", {{2, false, 0, false, false, false, false}}},
        {"two F1 presses in one reading leave the card up",
         {{1, false, 0, false, true, false, false}, {2, true, 0, false, true, false, false}}},
        {"three F1 presses in one reading turn it over",
         {{3, false, 0, false, true, false, false}}},
        {"ESC without the card is the screen's",
         {{0, false, 1, true, false, true, true},
          {0, false, 0, true, false, false, true},
          {0, false, 0, false, false, false, false}}},
        {"ESC hides the card and is the card's until let go",
         {{1, false, 0, false, true, false, false},
          {0, false, 1, true, false, false, false},
          {0, false, 0, true, false, false, false},
          {0, false, 0, true, false, false, false},
          {0, false, 0, false, false, false, false},
          {0, false, 1, true, false, true, true}}},
        {"a tap of ESC between readings hides the card unseen; the next press is the screen's",
         {{1, false, 0, false, true, false, false},
          {0, false, 1, false, false, false, false},
          {0, false, 0, false, false, false, false},
          {0, false, 1, false, false, true, false}}},
        {"ESC held while the card is up is the card's, and a press then hides it",
         {{0, false, 1, true, false, true, true},
          {1, false, 0, true, true, false, false},
          {0, false, 0, false, true, false, false},
          {0, false, 1, true, false, false, false}}},
        {"F1 and ESC in one reading: shown, then hidden, ESC the card's",
         {{1, false, 1, true, false, false, false},
          {0, false, 0, true, false, false, false},
          {0, false, 0, false, false, false, false}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CardKeys card;
        for (std::size_t n = 0; n < c.readings.size(); ++n) {
            const Reading &r = c.readings[n];
            Input input = reading_of(r.f1_presses, r.f1_held, r.esc_presses, r.esc_held);
            card_takes_keys(card, input);
            EXPECT_EQ(card.shown, r.shown) << "reading " << n;
            EXPECT_EQ(input.pressed(KEY_ESC), r.screen_esc_press) << "reading " << n;
            EXPECT_EQ(input.key(KEY_ESC), r.screen_esc_held) << "reading " << n;
            EXPECT_FALSE(input.pressed(KEY_F1)) << "reading " << n << ": a screen saw F1 pressed";
            EXPECT_FALSE(input.key(KEY_F1)) << "reading " << n << ": a screen saw F1 held";
        }
    }
}

// The game goes on behind the card: every other key, the buttons and the pointer reach
// the screen as they were read.
TEST(ControlsCard, TakesOnlyItsOwnKeys)
{
    Input all;
    all.held.fill(true);
    all.presses.fill(1);
    all.button_held.fill(true);
    all.button_presses.fill(2);
    all.mouse_x = 321;
    all.mouse_y = 123;
    CardKeys card;
    card.shown = true;
    Input seen = all;
    card_takes_keys(card, seen);
    for (int k = 0; k < KEY_COUNT; ++k) {
        if (k == KEY_F1 || k == KEY_ESC)
            continue;
        EXPECT_TRUE(seen.key(k)) << "key " << k;
        EXPECT_EQ(seen.presses[k], 1) << "key " << k;
    }
    EXPECT_EQ(seen.button_held, all.button_held);
    EXPECT_EQ(seen.button_presses, all.button_presses);
    EXPECT_EQ(seen.mouse_x, 321);
    EXPECT_EQ(seen.mouse_y, 123);
}

TEST(Input, AnyPressIsAKeyOrAButtonThatWentDownAndForgettingKeepsWhatIsHeld)
{
    Input held_only;
    held_only.held.fill(true);
    held_only.button_held.fill(true);
    EXPECT_FALSE(Input().any_press());
    EXPECT_FALSE(held_only.any_press()) << "a key held from before is no press";

    for (int k = 0; k < KEY_COUNT; ++k) {
        Input input;
        input.presses[k] = 1;
        EXPECT_TRUE(input.any_press()) << "key " << k;
    }
    for (int b = 0; b < BUTTON_COUNT; ++b) {
        Input input;
        input.button_presses[b] = 1;
        EXPECT_TRUE(input.any_press()) << "button " << b;
    }

    Input input = held_only;
    input.presses[KEY_SPACE] = 3;
    input.presses[KEY_COUNT - 1] = 1;
    input.button_presses[BUTTON_MIDDLE] = 1;
    input.mouse_x = 40;
    input.mouse_y = 50;
    input.forget_presses();
    EXPECT_FALSE(input.any_press());
    EXPECT_EQ(input.held, held_only.held);
    EXPECT_EQ(input.button_held, held_only.button_held);
    EXPECT_EQ(input.mouse_x, 40);
    EXPECT_EQ(input.mouse_y, 50);
}

namespace {

// The program's readings, handed over one per call; once they run out, nothing held.
struct ScriptedReader {
    std::deque<Input> readings;
    int taken = 0;
    Input operator()()
    {
        ++taken;
        if (readings.empty())
            return Input();
        const Input next = readings.front();
        readings.pop_front();
        return next;
    }
};

} // namespace

// A screen that begins forgets what was pressed before it, keeps what is held, and the
// card has seen its F1 all the same.
TEST(ScreenInput, ABeginningScreenForgetsEarlierPressesButTheCardTakesF1)
{
    Context ctx;
    auto reader = std::make_shared<ScriptedReader>();
    Input before = reading_of(1, false, 0, false);
    before.presses[KEY_SPACE] = 1;
    before.held[KEY_SPACE] = true;
    before.button_presses[BUTTON_LEFT] = 1;
    reader->readings = {before};
    ctx.read_input = [reader] { return (*reader)(); };

    begin_screen(ctx);
    EXPECT_EQ(reader->taken, 1);
    EXPECT_TRUE(ctx.card.shown);
    EXPECT_FALSE(ctx.input.any_press());
    EXPECT_TRUE(ctx.input.key(KEY_SPACE));
}

// The game's frame loop reads once per pass: an ESC that hides the card never leaves the
// phase, while one pressed with the card hidden leaves it at that pass's step. The first
// pass of a phase has no step (the ticks start from none), so every script's ESC comes
// on a later pass.
TEST(ScreenInput, TheEscThatHidesTheCardNeverLeavesAPhase)
{
    struct Case {
        const char *what;
        std::vector<Input> readings;   // one per pass, then nothing held
        bool left;
    } cases[] = {
        {"card shown, hidden by ESC held over three passes",
         {reading_of(1, false, 0, false), reading_of(0, false, 1, true), reading_of(0, false, 0, true),
          reading_of(0, false, 0, true)},
         false},
        {"card shown, hidden by a tap", {reading_of(1, false, 0, false), reading_of(0, false, 1, false)}, false},
        {"ESC with no card", {reading_of(0, false, 0, false), reading_of(0, false, 1, true)}, true},
        {"a tap of ESC with no card", {reading_of(0, false, 0, false), reading_of(0, false, 1, false)}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Context ctx;
        auto reader = std::make_shared<ScriptedReader>();
        reader->readings.assign(c.readings.begin(), c.readings.end());
        ctx.read_input = [reader] { return (*reader)(); };
        int passes = 0, steps = 0;
        const bool ended = frame_loop(
            ctx, leave_test(ctx), [&] { return passes == 8; }, [&] { ++steps; },
            [&] {
                ++passes;
                ++ctx.ticks;   // one tick comes in with every frame
            });
        EXPECT_EQ(!ended, c.left);
        EXPECT_EQ(reader->taken, c.left ? static_cast<int>(c.readings.size()) : 9)
            << "one reading a pass";
        EXPECT_FALSE(ctx.card.shown);
    }
}

// Characters typed reach a screen in the order they were typed, also across a reading that
// nothing acted on yet; while the controls card covers the screen, they go nowhere.
TEST(ScreenInput, TypedCharactersKeepTheirOrderAndTheCardSwallowsThem)
{
    const auto typing = [](const char *text, int f1 = 0) {
        Input input = reading_of(f1, false, 0, false);
        input.typed = text;
        return input;
    };
    Context ctx;
    auto reader = std::make_shared<ScriptedReader>();
    reader->readings = {typing("ab"), typing("c"), typing("d", 1), typing("e"), typing("f", 1), typing("g")};
    ctx.read_input = [reader] { return (*reader)(); };

    read_frame_input(ctx);
    read_frame_input(ctx, true);
    EXPECT_EQ(ctx.input.typed, "abc");
    read_frame_input(ctx);
    EXPECT_TRUE(ctx.card.shown);
    EXPECT_EQ(ctx.input.typed, "") << "typed with the card coming up";
    read_frame_input(ctx);
    EXPECT_EQ(ctx.input.typed, "") << "typed under the card";
    read_frame_input(ctx);
    EXPECT_FALSE(ctx.card.shown);
    EXPECT_EQ(ctx.input.typed, "") << "typed as the card went";
    read_frame_input(ctx);
    EXPECT_EQ(ctx.input.typed, "g");
    ctx.input.forget_presses();
    EXPECT_EQ(ctx.input.typed, "");
}

// Ctrl+V is told by the press of V itself: kept, as every press is, across a reading that
// nothing acted on, and gone with the other presses.
TEST(ScreenInput, APressWithCtrlHeldIsKeptLikeAnyPress)
{
    Input with_control;
    with_control.presses[KEY_V] = 1;
    with_control.control_presses[KEY_V] = 1;
    Context ctx;
    auto reader = std::make_shared<ScriptedReader>();
    reader->readings = {with_control, Input()};
    ctx.read_input = [reader] { return (*reader)(); };

    read_frame_input(ctx);
    read_frame_input(ctx, true);
    EXPECT_TRUE(ctx.input.pressed_with_control(KEY_V));
    EXPECT_FALSE(ctx.input.pressed_with_control(KEY_C));
    ctx.input.forget_presses();
    EXPECT_FALSE(ctx.input.pressed_with_control(KEY_V));
}
