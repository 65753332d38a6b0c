// The aiming turn, the shot and the explosion, run by the game's own phase functions in a
// real window, with real keys and a real mouse sent to the X server. Logic ticks are fed
// one batch per frame, so every run takes the same steps whatever the machine's speed.
// GoogleTest first: the X11 headers that come with AllegroGL define None as a macro.
#include <gtest/gtest.h>

#include "actions.h"
#include "aim.h"
#include "render.h"
#include "seat.h"
#include "shot.h"

#include "gl_window.h"
#include "x_input.h"

#include <X11/keysym.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// What each shown frame does while a test script runs: look at the finished frame in
// the back buffer, then hand the phase its next batch of ticks.
struct FrameScript {
    std::function<void(long frame)> look;   // frame counts from 1 within the script
    int ticks_per_frame = 1;
    long frames = 0;
    long ticks_given = 0;
    long max_frames = 5000;   // a phase that never ends fails instead of hanging
};

FrameScript *script = nullptr;

} // namespace

// Every frame the game shows passes through here on its way to the real flip.
extern "C" void allegro_gl_flip(void)
{
    using Flip = void (*)();
    static const Flip real_flip = reinterpret_cast<Flip>(dlsym(RTLD_NEXT, "allegro_gl_flip"));
    if (script) {
        ++script->frames;
        if (script->frames > script->max_frames)
            throw std::runtime_error("the phase did not end");
        if (script->look)
            script->look(script->frames);
        test_context().ticks += script->ticks_per_frame;
        script->ticks_given += script->ticks_per_frame;
    }
    real_flip();
}

namespace {

using Clock = std::chrono::steady_clock;

// Waits, up to `limit` seconds, for Allegro's input state to show what the X server was sent.
bool wait_for(const std::function<bool()> &seen, double limit = 5.0)
{
    const Clock::time_point start = Clock::now();
    while (std::chrono::duration<double>(Clock::now() - start).count() < limit) {
        if (keyboard_needs_poll())
            poll_keyboard();
        if (mouse_needs_poll())
            poll_mouse();
        if (seen())
            return true;
        rest(1);
    }
    return false;
}

// The keyboard and mouse of the X server the window lives on: each call sends real X
// input and waits until Allegro's own input state shows it, so the game's next reading
// of the keyboard and the mouse has it.
class Player {
public:
    bool key(KeySym sym, int allegro_key, bool down)
    {
        x_input.key(sym, down);
        return wait_for([=] { return (key_state(allegro_key) != 0) == down; });
    }

    // The pointer to window pixel (x, y). Allegro takes the first motion after the window
    // opens relative to where the X pointer stood, then moves the X pointer to its own
    // pointer and ignores the motions that follow at once; so the motion is sent again
    // until Allegro's pointer is there.
    bool move(int x, int y)
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            x_input.move(x, y);
            if (wait_for([=] { return mouse_x == x && mouse_y == y; }, 0.25))
                return true;
        }
        return false;
    }

    bool button(bool down)
    {
        x_input.button(1, down);
        return wait_for([=] { return ((mouse_b & 1) != 0) == down; });
    }

    // Everything up again, so that no test inherits a held key or button.
    void release_all()
    {
        key(XK_space, KEY_SPACE, false);
        key(XK_Escape, KEY_ESC, false);
        key(XK_Left, KEY_LEFT, false);
        key(XK_Right, KEY_RIGHT, false);
        button(false);
    }

private:
    static int key_state(int allegro_key) { return ::key[allegro_key]; }

    XInput x_input;
};

// Everything Allegro's sound driver plays lands in a file: ALSA's file plugin, set up
// in a scratch home folder before the sound system starts.
class SoundSink {
public:
    SoundSink()
    {
        char folder[] = "/tmp/turns-sound-XXXXXX";
        if (!mkdtemp(folder))
            throw std::runtime_error("no scratch folder for the sound sink");
        home = folder;
        path = home + "/out.raw";
        FILE *rc = std::fopen((home + "/.asoundrc").c_str(), "w");
        if (!rc)
            throw std::runtime_error("cannot write the sound sink's .asoundrc");
        std::fprintf(rc,
                     "pcm.!default { type file; slave.pcm \"null\"; file \"%s\"; format \"raw\" }\n",
                     path.c_str());
        std::fclose(rc);
        setenv("HOME", home.c_str(), 1);
    }

    ~SoundSink()
    {
        std::remove(path.c_str());
        std::remove((home + "/.asoundrc").c_str());
        rmdir(home.c_str());
    }

    long size() const
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0 ? st.st_size : 0;
    }

    // Waits until the driver has written `bytes` more after `from`.
    bool grows(long from, long bytes) const
    {
        return wait_for([&] { return size() >= from + bytes; });
    }

    // Whether anything but silence was written between the two offsets. Silence is
    // what the driver wrote first, before anything played.
    bool heard(long from, long to) const
    {
        const std::vector<short> samples = read_all();
        if (samples.empty())
            return false;
        const size_t end = std::min(samples.size(), static_cast<size_t>(to / 2));
        for (size_t i = static_cast<size_t>(from / 2); i < end; ++i)
            if (samples[i] != samples[0])
                return true;
        return false;
    }

    // Lets the driver write `bytes` more and tells whether any of it was sound.
    bool hears_next(long bytes) const
    {
        const long from = size();
        return grows(from, bytes) && heard(from, from + bytes);
    }

private:
    std::vector<short> read_all() const
    {
        std::vector<short> samples;
        FILE *f = std::fopen(path.c_str(), "rb");
        if (!f)
            return samples;
        short buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, sizeof(short), 4096, f)) > 0)
            samples.insert(samples.end(), buffer, buffer + n);
        std::fclose(f);
        return samples;
    }

    std::string home, path;
};

SoundSink *sink = nullptr;

const SAMPLE *sound(int index)
{
    return datafile_object<const SAMPLE>(test_context().data.sounds, index);
}

// Whether one of Allegro's voices is playing this sample right now.
bool playing(int index)
{
    for (int voice = 0; voice < 256; ++voice)
        if (voice_check(voice) == sound(index) && voice_get_position(voice) >= 0)
            return true;
    return false;
}

// Whether the adjust voice moves on: its position changes while the driver mixes.
bool adjust_voice_runs()
{
    const int voice = test_context().adjust_voice;
    const int from = voice_get_position(voice);
    return wait_for([&] { return voice_get_position(voice) != from; }, 1.0);
}

BITMAP *panel_of(const AimingPlayer &who)
{
    return image_of(test_context(), who.panel);
}

// The screen row of a panel row.
int screen_row(const AimingPlayer &who, int panel_y)
{
    return SCREEN_H - panel_of(who)->h + panel_y;
}

// Where a world point lands in the window, y counted from the top.
struct Pixel {
    int x, y;
};

Pixel project(const Camera &cam, float x, float y, float z)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    cam.goto_position();
    GLdouble model[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLdouble wx, wy, wz;
    gluProject(x, y, z, model, projection, viewport, &wx, &wy, &wz);
    return {static_cast<int>(wx), SCREEN_H - 1 - static_cast<int>(wy)};
}

bool same(const Rgb &a, const Rgb &b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

std::string text(const Rgb &c)
{
    char s[40];
    std::snprintf(s, sizeof s, "(%d, %d, %d)", c.r, c.g, c.b);
    return s;
}

// Counts the game's random draws: a particle takes three when it is made and six each
// time it is drawn.
long draws = 0;
int counting_rand()
{
    ++draws;
    return c_library_rand();
}

class Turns : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sink = new SoundSink;
        open_test_window();
        load_test_datafiles();
        install_sound(DIGI_AUTODETECT, MIDI_NONE, nullptr);
        ctx().adjust_voice = allocate_voice(sound(SND_GEARS));
        voice_set_playmode(ctx().adjust_voice, PLAYMODE_LOOP);
    }

    static void TearDownTestSuite()
    {
        remove_sound();
        delete sink;
        sink = nullptr;
    }

    void SetUp() override
    {
        set_starting_field(player1, player2, terrain, cam);
        voice_stop(ctx().adjust_voice);
        silence_effects();
        ASSERT_TRUE(input.move(SCREEN_W / 2, SCREEN_H / 2));
    }

    void TearDown() override
    {
        script = nullptr;
        ctx().rand = c_library_rand;
        input.release_all();
    }

    // No effect of an earlier test may still be playing when this one listens.
    static void silence_effects()
    {
        for (int index : {SND_CRUMP, SND_DESTROY, SND_FIRE})
            stop_sample(sound(index));
    }

    // Runs a phase under a frame script.
    template <typename Phase>
    int run(FrameScript &s, Phase phase)
    {
        script = &s;
        const int result = phase();
        script = nullptr;
        return result;
    }

    int aim(FrameScript &s, const AimingPlayer &who)
    {
        return run(s, [&] {
            Seat seat = person_seat(ctx());
            return aim_turn(ctx(), scene, who.player, seat, leave_test(ctx()));
        });
    }

    // SPACE goes down once `frame` frames have been shown, ending the turn.
    std::function<void(long)> space_at(long frame)
    {
        return [this, frame](long shown) {
            if (shown == frame)
                input.key(XK_space, KEY_SPACE, true);
        };
    }

    // The fire and explosion phases at one keyboard.
    int fire_shot(int player) { return fire(ctx(), scene, player, leave_test(ctx())); }
    int burst(float x, float y, float z, explosion_type type)
    {
        return explosion(ctx(), scene, x, y, z, type, leave_test(ctx()));
    }

    static Context &ctx() { return test_context(); }

    Player input;
    Ground terrain{ctx()};
    Camera cam;
    Cannon player1{-15, 10, P1R, P1G, P1B};
    Cannon player2{15, 10, P2R, P2G, P2B};
    const Scene scene{player1, player2, terrain, cam};
};

// Whether a box of the panel bitmap holds exactly `expected`, drawn white on black with
// the panel's digits from (text_x, text_y).
::testing::AssertionResult panel_shows(BITMAP *panel, int left, int top, int right, int bottom,
                                       int text_x, int text_y, const char *expected)
{
    BITMAP *want = create_bitmap(right - left + 1, bottom - top + 1);
    clear_to_color(want, makecol(0, 0, 0));
    textprintf_ex(want, font_of(test_context(), FNT_PANEL_DIGITS), text_x - left,
                  text_y - top, makecol(255, 255, 255), 0, "%s", expected);
    int differ = 0;
    for (int y = 0; y < want->h; ++y)
        for (int x = 0; x < want->w; ++x)
            differ += getpixel(panel, left + x, top + y) != getpixel(want, x, y);
    destroy_bitmap(want);
    if (differ == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differ << " pixels of the box at (" << left << ", "
                                         << top << ") differ from \"" << expected << "\"";
}

// The three number fields: power, elevation, turn.
::testing::AssertionResult field_shows(BITMAP *panel, int field, const char *expected)
{
    const int top = 38 + 35 * field;
    return panel_shows(panel, 78, top, 127, top + 27, 79, top + 2, expected);
}

} // namespace

TEST_F(Turns, SpaceAlreadyDownEndsTheTurnBeforeAnyTickOrFrame)
{
    // The pointer held on power + with the gears running and LEFT down: a single tick
    // would move power and the camera and stop the gears.
    ASSERT_TRUE(input.move(135, screen_row(PLAYER1_AIMING, 43)));
    ASSERT_TRUE(input.button(true));
    ASSERT_TRUE(input.key(XK_Left, KEY_LEFT, true));
    ASSERT_TRUE(input.key(XK_space, KEY_SPACE, true));
    voice_start(ctx().adjust_voice);
    FrameScript s;
    const long frames_before = ctx().frames_shown;
    EXPECT_EQ(aim(s, PLAYER1_AIMING), 0);
    EXPECT_EQ(ctx().frames_shown, frames_before);
    EXPECT_EQ(player1.power, 50.0f);
    EXPECT_EQ(cam.posx, -20.0f);
    EXPECT_TRUE(adjust_voice_runs());
}

TEST_F(Turns, HeldButtonMovesItsValueAndThePanelShowsItOverTheScene)
{
    ASSERT_TRUE(input.move(135, screen_row(PLAYER1_AIMING, 78)));
    ASSERT_TRUE(input.button(true));
    BITMAP *panel = panel_of(PLAYER1_AIMING);
    FrameScript s;
    s.look = [&](long frame) {
        if (frame < 11)
            return;
        // Ten ticks have run: the frame shows the panel with their result and the pointer.
        const int top = SCREEN_H - panel->h;
        int differ = 0;
        for (int y = 0; y < panel->h; y += 3)
            for (int x = 0; x < panel->w; x += 3) {
                const int c = getpixel(panel, x, y);
                if (c == bitmap_mask_color(panel) || (std::abs(x - 135) < 5 && std::abs(y - 78) < 5))
                    continue;
                const Rgb shown = read_pixel(x, top + y, GL_BACK);
                differ += std::abs(shown.r - getr(c)) + std::abs(shown.g - getg(c)) +
                          std::abs(shown.b - getb(c)) > 6;
            }
        EXPECT_EQ(differ, 0) << "panel pixels not shown as the bitmap has them";
        const Rgb dot = read_pixel(135, screen_row(PLAYER1_AIMING, 78), GL_BACK);
        const Rgb ring = read_pixel(138, screen_row(PLAYER1_AIMING, 78), GL_BACK);
        EXPECT_TRUE(same(dot, {255, 255, 255})) << text(dot);
        EXPECT_TRUE(same(ring, {0, 0, 0})) << text(ring);
        save_screenshot("aiming", GL_BACK);
        input.key(XK_space, KEY_SPACE, true);
    };
    EXPECT_EQ(aim(s, PLAYER1_AIMING), 0);
    EXPECT_EQ(s.frames, 11);
    EXPECT_NEAR(player1.alpha, 31.0f, 1e-4);
    EXPECT_TRUE(field_shows(panel, 0, "50.0"));
    EXPECT_TRUE(field_shows(panel, 1, "31.0"));
    EXPECT_TRUE(field_shows(panel, 2, "0.0"));
}

TEST_F(Turns, PlayerTwoAdjustsHisOwnCannonAndReadsHisTurnFromTheMiddle)
{
    player2.score = 2;
    ASSERT_TRUE(input.move(135, screen_row(PLAYER2_AIMING, 113)));
    ASSERT_TRUE(input.button(true));
    FrameScript s;
    s.look = space_at(6);
    EXPECT_EQ(aim(s, PLAYER2_AIMING), 0);
    EXPECT_NEAR(player2.theta, 180.5f, 1e-4);
    EXPECT_EQ(player1.theta, 0.0f);
    BITMAP *panel = panel_of(PLAYER2_AIMING);
    // The last frame drew the values after five ticks.
    EXPECT_TRUE(field_shows(panel, 2, "0.5"));
    const FONT *digits = font_of(ctx(), FNT_PANEL_DIGITS);
    EXPECT_TRUE(panel_shows(panel, 100, 148, 100 + text_length(digits, "2") - 1,
                            148 + text_height(digits) - 1, 100, 148, "2"));
}

TEST_F(Turns, LeftAndRightTogetherLeaveTheCameraWhereItIs)
{
    ASSERT_TRUE(input.key(XK_Left, KEY_LEFT, true));
    ASSERT_TRUE(input.key(XK_Right, KEY_RIGHT, true));
    FrameScript s;
    s.look = space_at(21);
    EXPECT_EQ(aim(s, PLAYER1_AIMING), 0);
    EXPECT_EQ(cam.posx, -20.0f);
    EXPECT_EQ(cam.posy, 12.0f);
    EXPECT_EQ(cam.posz, 39.0f);
}

TEST_F(Turns, TheCameraSlidesAlongXAndStopsWithinAStepOfThirty)
{
    ASSERT_TRUE(input.key(XK_Left, KEY_LEFT, true));
    FrameScript left;
    left.ticks_per_frame = 10;
    left.look = space_at(21);
    EXPECT_EQ(aim(left, PLAYER1_AIMING), 0);
    EXPECT_LE(cam.posx, -30.0f);
    EXPECT_GE(cam.posx, -30.2f);

    input.release_all();
    ASSERT_TRUE(input.key(XK_Right, KEY_RIGHT, true));
    FrameScript right;
    right.ticks_per_frame = 10;
    right.look = space_at(41);
    EXPECT_EQ(aim(right, PLAYER2_AIMING), 0);
    EXPECT_GE(cam.posx, 30.0f);
    EXPECT_LE(cam.posx, 30.2f);
    // Only x is steered; the height, the depth and the look-at point stay.
    EXPECT_EQ(cam.posy, 12.0f);
    EXPECT_EQ(cam.posz, 39.0f);
}

TEST_F(Turns, EscEndsTheTurnAfterThatTicksChangeAndCameraMove)
{
    ASSERT_TRUE(input.move(135, screen_row(PLAYER1_AIMING, 43)));
    ASSERT_TRUE(input.button(true));
    ASSERT_TRUE(input.key(XK_Left, KEY_LEFT, true));
    ASSERT_TRUE(input.key(XK_Escape, KEY_ESC, true));
    FrameScript s;
    EXPECT_EQ(aim(s, PLAYER1_AIMING), -1);
    EXPECT_EQ(s.frames, 1);
    EXPECT_EQ(player1.power, 50.1f);
    EXPECT_EQ(cam.posx, -20.2f);
}

TEST_F(Turns, TheGearsSoundWhileElevationMovesAndStopOnThePowerButtons)
{
    ASSERT_TRUE(input.move(135, screen_row(PLAYER1_AIMING, 78)));
    ASSERT_TRUE(input.button(true));
    // What the driver plays lags a little behind the voices: this much lets it catch up.
    const long catch_up = 64 * 1024;
    bool runs_on_elevation = false, heard_on_elevation = false;
    bool runs_on_power = true, heard_on_power = true, runs_at_limit = true;
    FrameScript s;
    s.look = [&](long frame) {
        if (frame == 3) {
            runs_on_elevation = adjust_voice_runs();
            sink->grows(sink->size(), catch_up);
            heard_on_elevation = sink->hears_next(16 * 1024);
            input.move(135, screen_row(PLAYER1_AIMING, 43));
        }
        if (frame == 5) {
            runs_on_power = adjust_voice_runs();
            sink->grows(sink->size(), catch_up);
            heard_on_power = sink->hears_next(16 * 1024);
            input.move(135, screen_row(PLAYER1_AIMING, 78));
            player1.alpha = 89.95f;   // the next tick finds elevation at its limit
        }
        if (frame == 7) {
            runs_at_limit = adjust_voice_runs();
            input.key(XK_space, KEY_SPACE, true);
        }
    };
    EXPECT_EQ(aim(s, PLAYER1_AIMING), 0);
    EXPECT_TRUE(runs_on_elevation);
    EXPECT_TRUE(heard_on_elevation);
    EXPECT_FALSE(runs_on_power);
    EXPECT_FALSE(heard_on_power);
    EXPECT_FALSE(runs_at_limit);
    EXPECT_EQ(player1.alpha, 89.95f);
}

TEST_F(Turns, TheGearsFallSilentWhenTheTurnEndsWithTheButtonStillHeld)
{
    const struct {
        KeySym sym;
        int key;
        int result;
    } ends[] = {{XK_space, KEY_SPACE, 0}, {XK_Escape, KEY_ESC, -1}};
    for (const auto &end : ends) {
        player1.alpha = 30;
        ASSERT_TRUE(input.move(135, screen_row(PLAYER1_AIMING, 78)));
        ASSERT_TRUE(input.button(true));
        bool running_before = false;
        FrameScript s;
        s.look = [&](long frame) {
            if (frame == 3) {
                running_before = adjust_voice_runs();
                input.key(end.sym, end.key, true);
            }
        };
        EXPECT_EQ(aim(s, PLAYER1_AIMING), end.result);
        EXPECT_TRUE(running_before) << end.key;
        EXPECT_FALSE(adjust_voice_runs()) << end.key;
        input.release_all();
    }
}

namespace {

// A shot that lands on player 2's cannon: 50 ticks of flight.
void aim_at_player2(Cannon &player1)
{
    player1.alpha = 45;
    player1.power = 42;
}

} // namespace

TEST_F(Turns, TheShotFliesWithTheCameraOnItAndAHitDestroysTheOtherCannon)
{
    aim_at_player2(player1);
    bool fire_sound = false, fire_heard = false, hit_sound = false, miss_sound = true;
    int shot_frames_white = 0;
    FrameScript s;
    s.look = [&](long frame) {
        if (frame == 1) {
            fire_sound = playing(SND_FIRE);
            fire_heard = sink->hears_next(64 * 1024);
        }
        if (frame >= 3 && frame <= 50) {
            // The camera looks at the shot, so between leaving its own dome and entering
            // the target's the ball stands in the middle of the picture, white under the fog.
            const Rgb c = read_pixel(SCREEN_W / 2, SCREEN_H / 2, GL_BACK);
            shot_frames_white += c.g > 100 && c.b > 100;
        }
        if (frame == 52) {
            hit_sound = playing(SND_DESTROY);
            miss_sound = playing(SND_CRUMP);
        }
        if (frame == 51 + 14)
            save_screenshot("explosion", GL_BACK);
    };
    EXPECT_EQ(run(s, [&] { return fire_shot(1); }), 1);
    EXPECT_EQ(s.frames, 51 + 101);
    EXPECT_EQ(shot_frames_white, 48);
    EXPECT_TRUE(fire_sound);
    EXPECT_TRUE(hit_sound);
    EXPECT_FALSE(miss_sound);
    EXPECT_TRUE(fire_heard);
    // Firing changes neither cannon.
    EXPECT_EQ(player1.alpha, 45.0f);
    EXPECT_EQ(player1.power, 42.0f);
    EXPECT_EQ(player2.x, 15.0f);
}

// A shot ends at the tick that hit, whether a frame takes one tick or the whole flight.
TEST_F(Turns, TheTickThatHitsDecidesAtAnyFrameRate)
{
    struct Case {
        const char *what;
        int player;
        float from_x, alpha, theta, power;
        int result;
    };
    // Both shots pass a cannon standing just behind the wall: 2.8 from its middle.
    const Case cases[] = {
        {"cannon, then wall", 2, 15.0f, 30.0f, 180.0f, 30.0f, 1},
        {"wall, then cannon", 1, -15.0f, 30.0f, 0.0f, 32.0f, 0},
        {"back onto its own cannon", 1, -15.0f, 90.0f, 0.0f, 30.0f, 0},
    };
    terrain.wall_height = 6.5f;
    for (const Case &c : cases) {
        for (int batch : {1, 1000}) {
            silence_effects();
            Cannon &gun = c.player == 1 ? player1 : player2;
            Cannon &target = c.player == 1 ? player2 : player1;
            gun.x = c.from_x;
            gun.alpha = c.alpha;
            gun.theta = c.theta;
            gun.power = c.power;
            target.x = c.alpha == 90.0f ? 15.0f : 2.8f;
            FrameScript s;
            s.ticks_per_frame = batch;
            bool hit_sound = false, miss_sound = false;
            s.look = [&](long) {
                hit_sound = hit_sound || playing(SND_DESTROY);
                miss_sound = miss_sound || playing(SND_CRUMP);
            };
            const int result = run(s, [&] { return fire_shot(c.player); });
            EXPECT_EQ(result, c.result) << c.what << ", " << batch << " ticks a frame";
            EXPECT_EQ(hit_sound, result == 1) << c.what;
            EXPECT_EQ(miss_sound, result == 0) << c.what;
        }
    }
}

TEST_F(Turns, EscDuringTheFlightEndsItWithoutSoundOrBurst)
{
    aim_at_player2(player1);
    ASSERT_TRUE(input.key(XK_Escape, KEY_ESC, true));
    FrameScript s;
    EXPECT_EQ(run(s, [&] { return fire_shot(1); }), -1);
    EXPECT_EQ(s.frames, 1);
    EXPECT_FALSE(playing(SND_DESTROY));
    EXPECT_FALSE(playing(SND_CRUMP));
}

TEST_F(Turns, EscDuringTheBurstEndsItAndTheShotPassesItOn)
{
    // The target stands so close that the first tick hits it.
    player2.x = -14;
    FrameScript s;
    s.look = [&](long frame) {
        if (frame == 3)   // the burst's first frame
            input.key(XK_Escape, KEY_ESC, true);
    };
    EXPECT_EQ(run(s, [&] { return fire_shot(1); }), -1);
    EXPECT_EQ(s.frames, 3);
    EXPECT_TRUE(playing(SND_DESTROY));
}

TEST_F(Turns, TheDestroyedCannonIsMissingFromEveryFrameOfTheBurst)
{
    // The burst goes off behind the camera, so no particle comes between it and the cannons.
    const Pixel dome1 = project(cam, player1.x, -5, player1.z);
    const Pixel dome2 = project(cam, player2.x, -5, player2.z);
    draw_scene(player1, player2, terrain, cam, true, true);
    const Rgb shown1 = read_pixel(dome1.x, dome1.y, GL_BACK);
    const Rgb shown2 = read_pixel(dome2.x, dome2.y, GL_BACK);
    draw_scene(player1, player2, terrain, cam, true, false);
    const Rgb hidden2 = read_pixel(dome2.x, dome2.y, GL_BACK);
    ASSERT_FALSE(same(shown2, hidden2)) << "the dome does not show at " << text(shown2);

    int frames_with_dome1 = 0, frames_without_dome2 = 0;
    FrameScript s;
    s.look = [&](long) {
        frames_with_dome1 += same(read_pixel(dome1.x, dome1.y, GL_BACK), shown1);
        frames_without_dome2 += same(read_pixel(dome2.x, dome2.y, GL_BACK), hidden2);
    };
    EXPECT_EQ(run(s, [&] { return burst(-60, 60, 110, PLAYER2_EXPL); }), 0);
    EXPECT_EQ(s.frames, 101);
    EXPECT_EQ(frames_with_dome1, s.frames);
    EXPECT_EQ(frames_without_dome2, s.frames);
}

TEST_F(Turns, BurstsHaveTheirSizeAndColourAndLastAHundredTicks)
{
    struct Case {
        explosion_type type;
        int size;
        int ticks_per_frame;
        long frames, ticks;
    };
    // The last batch runs to its end: 7 ticks a frame carry the burst to 105 ticks.
    const Case cases[] = {
        {BULLET_EXPL, 150, 1, 101, 100},
        {PLAYER1_EXPL, 350, 7, 16, 105},
        {PLAYER2_EXPL, 350, 1, 101, 100},
    };
    // Ten units in front of the eye, on the line it looks along.
    const float dx = 20, dy = -17, dz = -29;
    const float k = 10 / std::sqrt(dx * dx + dy * dy + dz * dz);
    const float x = cam.posx + k * dx, y = cam.posy + k * dy, z = cam.posz + k * dz;
    for (const Case &c : cases) {
        Rgb first = {0, 0, 0};
        FrameScript s;
        s.ticks_per_frame = c.ticks_per_frame;
        s.look = [&](long frame) {
            if (frame == 1) {
                // All particles still at the burst point, each a triangle inside the
                // half-unit cube beyond it.
                const Pixel p = project(cam, x + 0.25f, y + 0.25f, z + 0.25f);
                first = read_pixel(p.x, p.y, GL_BACK);
            }
        };
        draws = 0;
        ctx().rand = counting_rand;
        EXPECT_EQ(run(s, [&] { return burst(x, y, z, c.type); }), 0);
        ctx().rand = c_library_rand;
        EXPECT_EQ(s.frames, c.frames) << c.type;
        EXPECT_EQ(s.ticks_given - ctx().ticks, c.ticks) << c.type;
        // Every particle made once and drawn in every frame.
        EXPECT_EQ(draws, c.size * (3 + 6 * s.frames)) << c.type;
        // Lit and fogged, but still white, player 1's blue or player 2's red.
        const bool looks_right =
            c.type == BULLET_EXPL    ? first.r > 180 && first.g > 180 && first.b > 180
            : c.type == PLAYER1_EXPL ? first.b > first.r + 30 && first.b > first.g + 30
                                     : first.r > first.g + 60 && first.r > first.b + 60;
        EXPECT_TRUE(looks_right) << c.type << ": " << text(first);
    }
}
