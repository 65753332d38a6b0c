// The camera's flight to a player's viewpoint, run by the game's own move_camera in a
// real window with the game's 60-tick timer, and abandoned with a real ESC key.
// GoogleTest first: the X11 headers that come with AllegroGL define None as a macro.
#include <gtest/gtest.h>

#include "actions.h"
#include "render.h"

#include "gl_window.h"
#include "scene_probe.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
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

class CameraFlight : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        open_test_window();
        load_test_datafiles();
        install_int_ex(increment_speed_counter, BPS_TO_TIMER(GAME_SPEED));
    }
};

}

TEST_F(CameraFlight, FliesToEachViewpointAtSixtyStepsASecondAndStopsAUnitShort)
{
    Ground terrain;
    Camera cam;
    Cannon player1(-13, 11, P1R, P1G, P1B);
    Cannon player2(13, 11, P2R, P2G, P2B);
    cam.set_direction(0, -5, 10);

    long frames_before = frames_shown;
    Clock::time_point start = Clock::now();
    EXPECT_EQ(move_camera(player1, player2, terrain, cam, -20, 12, 40), 0);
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
    EXPECT_GT(frames_shown - frames_before, 10);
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
                frames_shown - frames_before, cam.posx, cam.posy, cam.posz);

    frames_before = frames_shown;
    start = Clock::now();
    EXPECT_EQ(move_camera(player1, player2, terrain, cam, 20, 12, -25), 0);
    took = seconds_since(start);
    EXPECT_LE(cam.posz, -24.0f + 1e-3f);
    EXPECT_GE(cam.posz, -25.2f);
    EXPECT_NEAR(cam.posx, 20.0f, 0.2f);
    EXPECT_NEAR(cam.posy, 12.0f, 0.2f);
    EXPECT_GE(took, 5.1);   // 315 steps: 5.25 seconds
    EXPECT_LT(took, 40.0);
    std::printf("flight to player 2: %.2f s, %ld frames, ends at (%.2f, %.2f, %.2f)\n", took,
                frames_shown - frames_before, cam.posx, cam.posy, cam.posz);

    // Already there: no step, no frame, the look-at point as it was.
    cam.set_direction(7, 8, 9);
    const GLfloat x = cam.posx, y = cam.posy, z = cam.posz;
    frames_before = frames_shown;
    EXPECT_EQ(move_camera(player1, player2, terrain, cam, 20, 12, -25), 0);
    EXPECT_EQ(frames_shown, frames_before);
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
    Ground terrain;
    Camera cam;
    Cannon player1(-13, 11, P1R, P1G, P1B);
    Cannon player2(13, 11, P2R, P2G, P2B);
    cam.set_direction(1, 2, 3);

    send_esc(true);
    ASSERT_TRUE(esc_seen(true));
    const int result = move_camera(player1, player2, terrain, cam, -20, 12, 40);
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
    Ground terrain;
    Camera cam;
    Cannon player1(-13, 11, P1R, P1G, P1B);
    Cannon player2(13, 11, P2R, P2G, P2B);
    cam.set_direction(0, -5, 10);

    // A player presses ESC a second into the 3.25-second flight.
    std::thread player([] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        send_esc(true);
    });
    const Clock::time_point start = Clock::now();
    const int result = move_camera(player1, player2, terrain, cam, -20, 12, 40);
    const double took = seconds_since(start);
    player.join();
    send_esc(false);
    ASSERT_TRUE(esc_seen(false));

    EXPECT_EQ(result, -1);
    EXPECT_GE(took, 0.9);
    EXPECT_LT(took, 3.0);
    // Stopped on the way: z grows by 0.2 a step, 12 units a second.
    EXPECT_GT(cam.posz, 8.0f);
    EXPECT_LT(cam.posz, 36.0f);
    EXPECT_FALSE(cam.is_at_position(-20, 12, 40));
}
