// The aiming keys: each holds one of the panel's buttons through the person's seat, so a
// held key moves its value 0.1 a tick within the panel's limits, exactly as the mouse
// does, and the two can be mixed in one turn. A and D turn the barrel to the left and to
// the right as each player's own camera sees it.
#include <gtest/gtest.h>

#include "actions.h"
#include "match.h"
#include "seat.h"

#include "../support/scene_probe.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const AimKeys NO_KEY = {};
const AimKeys PAGE_UP = {true, false, false, false, false, false};
const AimKeys PAGE_DOWN = {false, true, false, false, false, false};
const AimKeys UP = {false, false, true, false, false, false};
const AimKeys DOWN = {false, false, false, true, false, false};
const AimKeys KEY_A_HELD = {false, false, false, false, true, false};
const AimKeys KEY_D_HELD = {false, false, false, false, false, true};
const AimKeys UP_AND_PAGE_UP = {true, false, true, false, false, false};

// The mouse in panel pixels: let go, or held on a button's middle.
const SeatPointer MOUSE_UP = {200, 20, false};
const SeatPointer MOUSE_ON_POWER_UP = {135, 43, true};
const SeatPointer MOUSE_ON_POWER_DOWN = {135, 58, true};
const SeatPointer MOUSE_ON_ELEVATION_UP = {135, 78, true};
const SeatPointer MOUSE_HELD_OFF_THE_BUTTONS = {60, 78, true};

// Some ticks of the person's keys and mouse, as they stand through those ticks.
struct Hold {
    int ticks;
    AimKeys keys;
    SeatPointer mouse;
};

struct Played {
    AimValues values;
    int whirring;   // ticks that asked the gears to run
};

// The ticks fed through the person's pointer and the panel's own step, as the aiming
// turn feeds them.
Played play(AimValues values, const TurnBounds &bounds, const std::vector<Hold> &holds)
{
    Played played = {values, 0};
    for (const Hold &hold : holds)
        for (int tick = 0; tick < hold.ticks; ++tick) {
            const SeatPointer held = person_pointer(hold.mouse, hold.keys);
            const Pointer pointer = {held.x, held.y, held.left_button};
            const PointerStep step = pointer_step(pointer, played.values, bounds);
            played.values = step.values;
            played.whirring += step.sound == ADJUST_START;
        }
    return played;
}

std::string shown(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

} // namespace

TEST(AimKeys, EachHeldKeyMovesItsValueOnTheTicksItIsHeldWithinThePanelsLimits)
{
    struct Case {
        const char *what;
        const AimingPlayer &who;
        AimValues start;
        std::vector<Hold> holds;
        const char *power, *elevation, *turn;   // as the panel shows them
        int whirring;
    };
    const AimValues P1 = {50.0f, 30.0f, 0.0f}, P2 = {50.0f, 30.0f, 180.0f};
    const Case cases[] = {
        {"UP", PLAYER1_AIMING, P1, {{100, UP, MOUSE_UP}}, "50.0", "40.0", "0.0", 100},
        {"DOWN", PLAYER1_AIMING, P1, {{50, DOWN, MOUSE_UP}}, "50.0", "25.0", "0.0", 50},
        {"PAGE UP", PLAYER1_AIMING, P1, {{123, PAGE_UP, MOUSE_UP}}, "62.3", "30.0", "0.0", 0},
        {"PAGE DOWN", PLAYER2_AIMING, P2, {{90, PAGE_DOWN, MOUSE_UP}}, "41.0", "30.0", "0.0", 0},
        {"A, player 1", PLAYER1_AIMING, P1, {{100, KEY_A_HELD, MOUSE_UP}}, "50.0", "30.0", "10.0", 100},
        {"D, player 1", PLAYER1_AIMING, P1, {{100, KEY_D_HELD, MOUSE_UP}}, "50.0", "30.0", "-10.0", 100},
        {"A, player 2", PLAYER2_AIMING, P2, {{100, KEY_A_HELD, MOUSE_UP}}, "50.0", "30.0", "10.0", 100},
        {"D, player 2", PLAYER2_AIMING, P2, {{100, KEY_D_HELD, MOUSE_UP}}, "50.0", "30.0", "-10.0", 100},
        {"let go: nothing moves", PLAYER1_AIMING, P1, {{100, NO_KEY, MOUSE_UP}}, "50.0", "30.0", "0.0", 0},
        // The limits, held long past them.
        {"PAGE UP to the top", PLAYER1_AIMING, P1, {{1000, PAGE_UP, MOUSE_UP}}, "70.0", "30.0", "0.0", 0},
        {"PAGE DOWN to the bottom", PLAYER1_AIMING, P1, {{1000, PAGE_DOWN, MOUSE_UP}}, "10.0", "30.0", "0.0", 0},
        {"UP to the top", PLAYER1_AIMING, {50.0f, 85.0f, 0.0f}, {{1000, UP, MOUSE_UP}}, "50.0", "90.0", "0.0", 49},
        {"A to player 1's bound", PLAYER1_AIMING, {50.0f, 30.0f, 85.0f}, {{1000, KEY_A_HELD, MOUSE_UP}}, "50.0", "30.0", "90.0", 49},
        {"D to player 2's bound", PLAYER2_AIMING, P2, {{1000, KEY_D_HELD, MOUSE_UP}}, "50.0", "30.0", "-90.0", 899},
        // The mouse and the keys in one turn.
        {"mouse, then a key", PLAYER1_AIMING, P1,
         {{30, NO_KEY, MOUSE_ON_POWER_UP}, {20, UP, MOUSE_UP}}, "53.0", "32.0", "0.0", 20},
        {"a key, then the mouse", PLAYER1_AIMING, P1,
         {{20, DOWN, MOUSE_UP}, {30, NO_KEY, MOUSE_ON_POWER_DOWN}}, "47.0", "28.0", "0.0", 20},
        {"a key held over a held button takes the ticks it is held", PLAYER1_AIMING, P1,
         {{60, NO_KEY, MOUSE_ON_POWER_UP}, {40, UP, MOUSE_ON_POWER_UP}, {10, NO_KEY, MOUSE_ON_POWER_UP}},
         "57.0", "34.0", "0.0", 40},
        {"key and button on the same value: one step a tick", PLAYER1_AIMING, P1,
         {{10, UP, MOUSE_ON_ELEVATION_UP}}, "50.0", "31.0", "0.0", 10},
        {"a key works with the button held off the buttons", PLAYER1_AIMING, P1,
         {{10, UP, MOUSE_HELD_OFF_THE_BUTTONS}}, "50.0", "31.0", "0.0", 10},
        {"two keys: the upper button's", PLAYER1_AIMING, P1, {{100, UP_AND_PAGE_UP, MOUSE_UP}}, "60.0", "30.0", "0.0", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Played played = play(c.start, c.who.bounds, c.holds);
        EXPECT_EQ(shown(played.values.power), c.power);
        EXPECT_EQ(shown(played.values.alpha), c.elevation);
        EXPECT_EQ(shown(shown_turn(c.who, played.values.theta)), c.turn);
        EXPECT_EQ(played.whirring, c.whirring);
    }
}

TEST(AimKeys, AKeyMovesItsValueExactlyAsItsButtonHeldWithTheMouse)
{
    struct Pair {
        AimKeys keys;
        SeatPointer mouse;   // held on the same button
    } pairs[] = {
        {PAGE_UP, MOUSE_ON_POWER_UP}, {PAGE_DOWN, MOUSE_ON_POWER_DOWN}, {UP, MOUSE_ON_ELEVATION_UP},
        {DOWN, {135, 93, true}}, {KEY_A_HELD, {135, 113, true}}, {KEY_D_HELD, {135, 128, true}},
    };
    for (const AimingPlayer *who : {&PLAYER1_AIMING, &PLAYER2_AIMING})
        for (const Pair &pair : pairs)
            for (int ticks : {1, 37, 2000}) {
                const AimValues start = {33.3f, 44.4f, who->player == 1 ? 12.3f : 191.1f};
                const Played by_key = play(start, who->bounds, {{ticks, pair.keys, MOUSE_UP}});
                const Played by_mouse = play(start, who->bounds, {{ticks, NO_KEY, pair.mouse}});
                EXPECT_EQ(by_key.values.power, by_mouse.values.power);
                EXPECT_EQ(by_key.values.alpha, by_mouse.values.alpha);
                EXPECT_EQ(by_key.values.theta, by_mouse.values.theta);
                EXPECT_EQ(by_key.whirring, by_mouse.whirring);
                EXPECT_NE(by_key.values.power + by_key.values.alpha + by_key.values.theta,
                          start.power + start.alpha + start.theta)
                    << "the key moved nothing";
            }
}

namespace {
struct Vec {
    double x, y, z;
};
Vec operator-(const Vec &a, const Vec &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(const Vec &a, const Vec &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec cross(const Vec &a, const Vec &b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// How far right of the picture's middle a point lies, seen from the camera's eye looking
// at `look` with y up, as the look-at transform shows it.
double screen_x(const Vec &eye, const Vec &look, const Vec &point)
{
    const Vec forward = look - eye;
    const Vec right = cross(forward, {0, 1, 0});
    const Vec to = point - eye;
    return dot(to, right) / std::sqrt(dot(right, right)) / (dot(to, forward) / std::sqrt(dot(forward, forward)));
}

// The barrel's muzzle, three units along it from the cannon's centre on the ground.
Vec muzzle(float x, float z, const AimValues &values)
{
    const double a = deg_to_rad(values.alpha), h = deg_to_rad(values.theta);
    return {x + 3 * std::cos(a) * std::cos(h), -5 + 3 * std::sin(a), z - 3 * std::cos(a) * std::sin(h)};
}

} // namespace

TEST(AimKeys, AAndDTurnTheBarrelLeftAndRightAsTheAimingPlayersCameraSeesIt)
{
    struct Seen {
        const AimingPlayer &who;
        Viewpoint eye;
        float start_theta;
        float side;   // which side of the wall the cannon stands on
    } players[] = {
        {PLAYER1_AIMING, PLAYER1_VIEWPOINT, 0.0f, -1.0f},
        {PLAYER2_AIMING, PLAYER2_VIEWPOINT, 180.0f, 1.0f},
    };
    for (const Seen &p : players) {
        // The camera ends its flight there looking where the flight looks.
        Camera cam;
        camera_flight_step(cam, p.eye.x, p.eye.y, p.eye.z);
        GLfloat at[3];
        CameraInspector::look_at(cam, at);
        const Vec eye = {p.eye.x, p.eye.y, p.eye.z}, look = {at[0], at[1], at[2]};
        // Every place the set-up may give the cannon, with the barrel turned anywhere it
        // points away from the camera, as it does to reach the other side of the wall.
        // (Turned back towards the camera, the muzzle's sideways motion on screen reverses,
        // while the barrel still turns the same way round.)
        for (float out : {9.0f, 17.0f})
            for (float z : {7.0f, 15.0f})
                for (float turned : {-5.0f, 0.0f, 10.0f, 30.0f, 60.0f}) {
                    SCOPED_TRACE(std::to_string(p.who.player) + " at " + std::to_string(out) + ", " +
                                 std::to_string(z) + " turned " + std::to_string(turned));
                    const float x = p.side * out;
                    const AimValues start = {50.0f, 30.0f, p.start_theta + turned};
                    const double before = screen_x(eye, look, muzzle(x, z, start));
                    const AimValues left = play(start, p.who.bounds, {{50, KEY_A_HELD, MOUSE_UP}}).values;
                    const AimValues right = play(start, p.who.bounds, {{50, KEY_D_HELD, MOUSE_UP}}).values;
                    EXPECT_LT(screen_x(eye, look, muzzle(x, z, left)), before);
                    EXPECT_GT(screen_x(eye, look, muzzle(x, z, right)), before);
                }
    }
}
