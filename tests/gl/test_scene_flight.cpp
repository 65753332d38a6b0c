// The camera's flight to a player's viewpoint, run by the game's own move_camera in a
// real window with the game's 60-tick timer, and abandoned with a real ESC key.
// GoogleTest first: the X11 headers that come with AllegroGL define None as a macro.
#include <gtest/gtest.h>

#include "actions.h"
#include "game.h"
#include "render.h"

#include "gl_window.h"
#include "scene_probe.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The ESC key pressed or released on the X server, as a player's keyboard would.
void send_esc(bool down)
{
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    // Keys go to the window under the pointer.
    XTestFakeMotionEvent(display, -1, SCREEN_W / 2, SCREEN_H / 2, CurrentTime);
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Escape), down, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
}

// Waits, up to five seconds, until Allegro's keyboard shows ESC as `down`.
bool esc_seen(bool down)
{
    const Clock::time_point start = Clock::now();
    while (seconds_since(start) < 5.0) {
        if (keyboard_needs_poll())
            poll_keyboard();
        if ((key[KEY_ESC] != 0) == down)
            return true;
        rest(1);
    }
    return false;
}

// Waits, up to a second, until the game clock's thread next adds a tick. Whenever that
// thread runs it adds every tick that has come due, so just after it ran the count is up
// to date: a phase entered then replays no time from before it, however late a busy
// machine woke the thread.
void wait_for_the_clock(const Context &ctx)
{
    const Clock::time_point start = Clock::now();
    const int ticks = ctx.ticks;
    while (ctx.ticks == ticks && seconds_since(start) < 1.0)
        std::this_thread::yield();
}

class CameraFlight : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        open_test_window();
        load_test_datafiles();
        start_game_clock(test_context());
    }
};

}

TEST_F(CameraFlight, FliesToEachViewpointAtSixtyStepsASecondAndStopsAUnitShort)
{
    Context &ctx = test_context();
    Ground terrain(ctx);
    Camera cam;
    Cannon player1(-13, 11, P1R, P1G, P1B);
    Cannon player2(13, 11, P2R, P2G, P2B);
    const Scene scene{player1, player2, terrain, cam};
    cam.set_direction(0, -5, 10);

    long frames_before = ctx.frames_shown;
    wait_for_the_clock(ctx);
    Clock::time_point start = Clock::now();
    EXPECT_EQ(move_camera(ctx, scene, -20, 12, 40, leave_test(ctx)), 0);
    double took = seconds_since(start);
    // 195 steps bring z to 39; a last batch of several ticks may carry it a little
    // further, never past the target's own rocking.
    EXPECT_GE(cam.posz, 39.0f - 1e-3f);
    EXPECT_LE(cam.posz, 40.2f);
    EXPECT_NEAR(cam.posx, -20.0f, 0.2f);
    EXPECT_NEAR(cam.posy, 12.0f, 0.2f);
    // Paced by the timer, not by the frame rate: 195 steps need 3.25 seconds of ticks.
    EXPECT_GE(took, 3.1);
    EXPECT_LT(took, 30.0);
    // Shown along the way, not only where it ends: a busy machine draws a frame in a few
    // tenths of a second, so a handful at least.
    EXPECT_GT(ctx.frames_shown - frames_before, 3);
    // The last frame shown is the scene from where the flight ended (the back buffer
    // keeps it after the flip): fog at the horizon, player 1's blue dome below.
    save_screenshot("flight_arrived_player1", GL_BACK);
    const Rgb horizon = read_pixel(SCREEN_W / 2, 1, GL_BACK);
    EXPECT_NEAR(horizon.r, 204, 3);
    EXPECT_NEAR(horizon.g, 51, 3);
    const Pixel centre = project(cam, player1.x, -5, player1.z);
    const Rgb dome = read_pixel(centre.x, centre.y, GL_BACK);
    EXPECT_GT(dome.b, dome.g + 30) << dome.r << ", " << dome.g << ", " << dome.b;
    std::printf("flight to player 1: %.2f s, %ld frames, ends at (%.2f, %.2f, %.2f)\n", took,
                ctx.frames_shown - frames_before, cam.posx, cam.posy, cam.posz);

    frames_before = ctx.frames_shown;
    wait_for_the_clock(ctx);
    start = Clock::now();
    EXPECT_EQ(move_camera(ctx, scene, 20, 12, -25, leave_test(ctx)), 0);
    took = seconds_since(start);
    EXPECT_LE(cam.posz, -24.0f + 1e-3f);
    EXPECT_GE(cam.posz, -25.2f);
    EXPECT_NEAR(cam.posx, 20.0f, 0.2f);
    EXPECT_NEAR(cam.posy, 12.0f, 0.2f);
    EXPECT_GE(took, 5.1);   // 315 steps: 5.25 seconds
    EXPECT_LT(took, 40.0);
    std::printf("flight to player 2: %.2f s, %ld frames, ends at (%.2f, %.2f, %.2f)\n", took,
                ctx.frames_shown - frames_before, cam.posx, cam.posy, cam.posz);

    // Already there: no step, no frame, the look-at point as it was.
    cam.set_direction(7, 8, 9);
    const GLfloat x = cam.posx, y = cam.posy, z = cam.posz;
    frames_before = ctx.frames_shown;
    EXPECT_EQ(move_camera(ctx, scene, 20, 12, -25, leave_test(ctx)), 0);
    EXPECT_EQ(ctx.frames_shown, frames_before);
    EXPECT_EQ(cam.posx, x);
    EXPECT_EQ(cam.posy, y);
    EXPECT_EQ(cam.posz, z);
    GLfloat at[3];
    CameraInspector::look_at(cam, at);
    EXPECT_EQ(at[0], 7.0f);
    EXPECT_EQ(at[1], 8.0f);
    EXPECT_EQ(at[2], 9.0f);
}

TEST_F(CameraFlight, EscHeldFromTheStartLeavesAfterTheFirstStepsMove)
{
    Context &ctx = test_context();
    Ground terrain(ctx);
    Camera cam;
    Cannon player1(-13, 11, P1R, P1G, P1B);
    Cannon player2(13, 11, P2R, P2G, P2B);
    const Scene scene{player1, player2, terrain, cam};
    cam.set_direction(1, 2, 3);

    send_esc(true);
    ASSERT_TRUE(esc_seen(true));
    const int result = move_camera(ctx, scene, -20, 12, 40, leave_test(ctx));
    send_esc(false);
    ASSERT_TRUE(esc_seen(false));

    EXPECT_EQ(result, -1);
    // The first step ran whole (look-at point and move) before ESC was read.
    EXPECT_EQ(cam.posx, -0.2f);
    EXPECT_EQ(cam.posy, 0.2f);
    EXPECT_EQ(cam.posz, 0.2f);
    GLfloat at[3];
    CameraInspector::look_at(cam, at);
    EXPECT_EQ(at[0], 0.0f);
    EXPECT_EQ(at[1], -5.0f);
    EXPECT_EQ(at[2], 10.0f);
}

TEST_F(CameraFlight, EscPressedDuringTheFlightAbandonsItWhereItIs)
{
    Context &ctx = test_context();
    Ground terrain(ctx);
    Camera cam;
    Cannon player1(-13, 11, P1R, P1G, P1B);
    Cannon player2(13, 11, P2R, P2G, P2B);
    const Scene scene{player1, player2, terrain, cam};
    cam.set_direction(0, -5, 10);
    // A flight of a thousand steps, over 16 seconds: however slowly a busy machine draws
    // its frames, the player's ESC comes while the camera is still on its way.
    const GLfloat dest_x = -20, dest_y = 12, dest_z = 200;

    // The frame loop's readings, watched: whether the camera has come 6 units (30 steps)
    // on its way, and where it stood at the first reading that held ESC.
    std::atomic<bool> under_way{false};
    bool esc_read = false;
    Camera at_esc;
    Clock::time_point esc_sent, esc_read_at;
    const std::function<Input()> keyboard = ctx.read_input;
    ctx.read_input = [&] {
        const Input input = keyboard();
        if (!esc_read && (input.key(KEY_ESC) || input.pressed(KEY_ESC))) {
            esc_read = true;
            esc_read_at = Clock::now();
            at_esc = cam;
        }
        if (cam.posz >= 6.0f)
            under_way = true;
        return input;
    };

    // The player presses ESC once the flight is well under way.
    std::thread player([&] {
        const Clock::time_point start = Clock::now();
        while (!under_way && seconds_since(start) < 30.0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        esc_sent = Clock::now();
        send_esc(true);
    });
    const int result = move_camera(ctx, scene, dest_x, dest_y, dest_z, leave_test(ctx));
    player.join();
    ctx.read_input = keyboard;
    send_esc(false);
    ASSERT_TRUE(esc_seen(false));

    EXPECT_EQ(result, -1);
    ASSERT_TRUE(esc_read);
    std::printf("ESC read %.3f s after it was sent, the camera at z %.1f\n",
                std::chrono::duration<double>(esc_read_at - esc_sent).count(), at_esc.posz);
    // Under way when ESC came, and left one step after the reading that held it, short of
    // the viewpoint.
    EXPECT_GE(at_esc.posz, 6.0f);
    Camera one_step_on = at_esc;
    camera_flight_step(one_step_on, dest_x, dest_y, dest_z);
    EXPECT_EQ(cam.posx, one_step_on.posx);
    EXPECT_EQ(cam.posy, one_step_on.posy);
    EXPECT_EQ(cam.posz, one_step_on.posz);
    EXPECT_FALSE(cam.is_at_position(dest_x, dest_y, dest_z));
}
