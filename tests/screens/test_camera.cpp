// The camera's steps towards a viewpoint, its arrival test, and the flight before a turn.
// GoogleTest first: the X11 headers that come with AllegroGL define None as a macro.
#include <gtest/gtest.h>

#include "actions.h"
#include "camera.h"

#include "../support/scene_probe.h"

#include <cmath>
#include <limits>

static void expect_look_at(const Camera &cam, GLfloat x, GLfloat y, GLfloat z)
{
    GLfloat at[3];
    CameraInspector::look_at(cam, at);
    EXPECT_EQ(at[0], x);
    EXPECT_EQ(at[1], y);
    EXPECT_EQ(at[2], z);
}

TEST(Camera, StartsAtTheOriginLookingAlongPlusZ)
{
    Camera cam;
    EXPECT_EQ(cam.posx, 0.0f);
    EXPECT_EQ(cam.posy, 0.0f);
    EXPECT_EQ(cam.posz, 0.0f);
    expect_look_at(cam, 0, 0, 1);
}

TEST(Camera, EyeAndLookAtPointChangeOnlyThroughTheirOwnSetters)
{
    Camera cam;
    cam.set_direction(3, -5, 10);
    cam.set_position(7, 8, 9);
    expect_look_at(cam, 3, -5, 10);
    cam.move_towards_position(-20, 12, 40);
    expect_look_at(cam, 3, -5, 10);
    cam.set_direction(0, 1, 2);
    EXPECT_EQ(cam.posx, 7.0f - 0.2f);
    EXPECT_EQ(cam.posy, 8.0f + 0.2f);
    EXPECT_EQ(cam.posz, 9.0f + 0.2f);
}

// Each axis steps by itself: up by 0.2 if short of the target, then down by 0.2 if past it.
struct SettleCase {
    GLfloat start, target;
    GLfloat after_one;    // the coordinate after one step
    GLfloat settled;      // where it rocks back to after enough steps
};

TEST(Camera, EachAxisSettlesWithinOneStepOfItsTarget)
{
    const SettleCase cases[] = {
        {0.0f, 0.1f, 0.0f, 0.0f},      // from below: raised past, lowered back
        {0.0f, -0.1f, -0.2f, -0.2f},   // from above: lands under the target and stays
        {1.0f, 0.3f, 0.8f, 0.2f},      // from above, several steps down first
        {-1.0f, 0.3f, -0.8f, 0.2f},    // from below, several steps up first
        {5.0f, 5.0f, 5.0f, 5.0f},      // on the target: stays
    };
    for (const SettleCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.start << " to " << c.target);
        // Only the x axis has a way to go; y and z sit on their targets.
        Camera cam;
        cam.set_position(c.start, 0, 0);
        cam.move_towards_position(c.target, 0, 0);
        EXPECT_NEAR(cam.posx, c.after_one, 1e-6);
        for (int i = 0; i < 20; ++i)
            cam.move_towards_position(c.target, 0, 0);
        EXPECT_NEAR(cam.posx, c.settled, 1e-5);
        for (int i = 0; i < 200; ++i) {
            cam.move_towards_position(c.target, 0, 0);
            ASSERT_LT(std::fabs(cam.posx - c.target), 0.2f + 1e-5f);
            ASSERT_NEAR(cam.posy, 0.0f, 1e-6);
            ASSERT_NEAR(cam.posz, 0.0f, 1e-6);
        }
    }
}

TEST(Camera, ArrivalToleranceIsAUnitOnEachAxisBothEndsIncluded)
{
    struct Case {
        GLfloat x, y, z;
        bool arrived;
    };
    const GLfloat nan = std::numeric_limits<GLfloat>::quiet_NaN();
    const Case cases[] = {
        {10, 20, 30, true},
        {11, 20, 30, true},
        {9, 20, 30, true},
        {10, 21, 30, true},
        {10, 20, 29, true},
        {11, 21, 31, true},          // a cube, not a sphere: the corner counts
        {11.01f, 20, 30, false},
        {10, 18.99f, 30, false},
        {10, 20, 31.01f, false},
        {nan, 20, 30, false},
    };
    for (const Case &c : cases) {
        Camera cam;
        cam.set_position(c.x, c.y, c.z);
        EXPECT_EQ(cam.is_at_position(10, 20, 30), c.arrived)
            << "eye at " << c.x << ", " << c.y << ", " << c.z;
    }
}

TEST(Camera, FlightFromTheOriginToPlayerOnesViewpoint)
{
    Camera cam;
    for (int i = 0; i < 60; ++i)
        cam.move_towards_position(-20, 12, 40);
    // y has arrived and settles; x and z are still on their way.
    EXPECT_NEAR(cam.posx, -12.0f, 1e-3);
    EXPECT_NEAR(cam.posy, 12.0f, 1e-3);
    EXPECT_NEAR(cam.posz, 12.0f, 1e-3);

    int steps = 60;
    while (!cam.is_at_position(-20, 12, 40)) {
        cam.move_towards_position(-20, 12, 40);
        ++steps;
        ASSERT_LT(steps, 1000);
    }
    EXPECT_EQ(steps, 195);
    EXPECT_GE(cam.posz, 39.0f);
    EXPECT_NEAR(cam.posz, 39.0f, 1e-3);
}

// The flight as the game runs it, with the timer handing over exactly one tick per
// frame: every frame drawn lets one more tick in.
struct FlightRun {
    int result;
    int ticks = 0;
    int frames = 0;
};

static FlightRun fly(Camera &cam, float x, float y, float z, int esc_after_tick = -1)
{
    std::atomic<int> counter(0);
    FlightRun run;
    const bool arrived = frame_loop(
        counter,
        [&] { return run.ticks == esc_after_tick; },
        [&] { return cam.is_at_position(x, y, z); },
        [&] {
            camera_flight_step(cam, x, y, z);
            ++run.ticks;
        },
        [&] {
            ++run.frames;
            ++counter;
        });
    run.result = arrived ? 0 : -1;
    return run;
}

TEST(CameraFlight, OneTickPerFrameReachesBothViewpointsOneUnitShortAlongZ)
{
    Camera cam;
    cam.set_direction(0, -5, 10);
    const FlightRun first = fly(cam, -20, 12, 40);
    EXPECT_EQ(first.result, 0);
    EXPECT_EQ(first.ticks, 195);
    EXPECT_EQ(first.frames, 196);   // one frame before the first tick, one after each
    EXPECT_NEAR(cam.posx, -20.0f, 0.2f);
    EXPECT_NEAR(cam.posy, 12.0f, 0.2f);
    EXPECT_NEAR(cam.posz, 39.0f, 1e-3);
    expect_look_at(cam, 0, -5, 10);

    const FlightRun second = fly(cam, 20, 12, -25);
    EXPECT_EQ(second.result, 0);
    EXPECT_EQ(second.ticks, 315);
    EXPECT_NEAR(cam.posx, 20.0f, 0.2f);
    EXPECT_NEAR(cam.posy, 12.0f, 0.2f);
    EXPECT_NEAR(cam.posz, -24.0f, 1e-3);
}

TEST(CameraFlight, AlreadyThereEndsAtOnceWithNoTickAndNoFrame)
{
    Camera cam;
    cam.set_position(-19.5f, 12.9f, 39.0f);
    cam.set_direction(4, 5, 6);
    const FlightRun run = fly(cam, -20, 12, 40);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.ticks, 0);
    EXPECT_EQ(run.frames, 0);
    expect_look_at(cam, 4, 5, 6);
    EXPECT_EQ(cam.posz, 39.0f);
}

TEST(CameraFlight, EscLeavesAfterThatTicksMove)
{
    Camera cam;
    cam.set_direction(4, 5, 6);
    const FlightRun run = fly(cam, -20, 12, 40, 3);
    EXPECT_EQ(run.result, -1);
    EXPECT_EQ(run.ticks, 3);
    EXPECT_EQ(run.frames, 3);   // the frames before ticks 1, 2 and 3; none after ESC
    EXPECT_NEAR(cam.posx, -0.6f, 1e-6);
    EXPECT_NEAR(cam.posy, 0.6f, 1e-6);
    EXPECT_NEAR(cam.posz, 0.6f, 1e-6);
    expect_look_at(cam, 0, -5, 10);
}
