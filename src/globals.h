// Everything the game's units share: constants, enumerations, the globals that
// live for the whole run, the start-up error record and the frame loop that
// every interactive phase runs.
#pragma once

#include <allegro.h>
#include <alleggl.h>
#include <GL/glu.h>

#include <atomic>
#include <string>

#include "../data/texture.h"
#include "../data/images.h"
#include "../data/fonts.h"
#include "../data/sounds.h"

const int GAME_SPEED = 60;              // logic steps per second, fed by the timer
const float GROUND_WIDTH = 180.0f;      // the field starts at x = -180 and z = +180
const float GROUND_SQUARE_WIDTH = 25.0f; // side of one textured ground square, world units
const float CAM_SPEED = 0.2f;           // world units the camera moves per logic step on each axis
const float GRAV = 9.82f;               // gravity pulling the shot down
const float PI = 3.1415927f;

const float P1R = 0.3f, P1G = 0.3f, P1B = 0.7f; // player 1's colour (red, green, blue, 0..1)
const float P2R = 1.0f, P2G = 0.3f, P2B = 0.3f; // player 2's colour

const float WALL_WIDTH = 10.0f;         // the wall runs along z from 0 to twice this
const float WALL_THICK = 3.0f;          // the wall's thickness along x, world units

const char *const GAME_NAME = "Rovodoruvo";  // window caption and goodbye message
const char *const GAME_VERSION = "1.01";     // shown in the menu's version line

enum explosion_type {
    BULLET_EXPL = 0,   // a shot that came down or struck the wall
    PLAYER1_EXPL = 1,  // player 1's cannon destroyed
    PLAYER2_EXPL = 2   // player 2's cannon destroyed
};

enum menu_choice {
    CHOICE_EXIT = 0,
    CHOICE_SINGLE = 1,
    CHOICE_BEST_OF_THREE = 2,
    CHOICE_BEST_OF_FIVE = 3,
    CHOICE_PLAYER2 = 4     // who plays player 2: the menu moves to the next and stays
};

// Logic steps due: the timer adds 1 sixty times a second, each phase sets it to 0
// on entry and takes 1 off per step. Atomic because the timer runs outside the main flow.
extern std::atomic<int> speed_counter;
extern int use_texturing;           // non-zero: field and wall drawn textured (config.txt)
extern int use_mipmapping;          // non-zero: field and wall textures get mipmaps (config.txt)
extern int player2_computer;        // who plays player 2: 0 a person at this keyboard, 1 the computer
                                    // (easy), 2 the computer (hard); config.txt, the menu's fifth item
extern DATAFILE *texturedat;        // data/texture.dat: ground and wall textures
extern DATAFILE *imagedat;          // data/images.dat: menu picture, aiming panels, logo
extern DATAFILE *fontdat;           // data/fonts.dat: version line, panel numbers, result texts,
                                    // the menu's player 2 words
extern DATAFILE *sounddat;          // data/sounds.dat: miss, hit, firing, adjust, hover
extern int changing_sample_voice;   // the voice that plays the adjust sound while aiming

// The game's one source of random numbers: rand() brought to 0..32767. Every random
// choice (cannon places, wall height, particle velocities) goes through it, so a
// test can point it at a fixed sequence.
extern int (*game_rand)();
int c_library_rand();

// A start-up failure: the message shown to the player and a detail appended to it
// (Allegro's error text, or empty).
struct init_error {
    std::string first;
    std::string second;
    init_error(const std::string &first_, const std::string &second_)
        : first(first_), second(second_) {}
};

// The timer callback: one more logic step is due.
void increment_speed_counter();

float deg_to_rad(float deg);

// Plays one of sounds.dat's effects at full volume, centred, at its own rate, once.
void play_effect(int index);

// Raised when the player clicks the window's close button: every loop then ends as ESC
// ends it, and the game leaves as Exit leaves. Allegro calls the button's callback on a
// thread of its own, hence atomic.
extern std::atomic<bool> close_requested;

// The close button's callback: it only raises close_requested.
void request_close();

// True while ESC is held.
bool esc_down();

// The phase under way is to be left: ESC held, or the close button clicked.
bool leave_requested();

// The frame loop of every interactive phase. On entry the step counter is reset, so
// time spent before the phase is not replayed. Then, pass after pass: the phase's end
// test (once per pass, before the batch); one step for every tick that has come in,
// leaving at once when ESC is down after a step; one whole frame. Never sleeps, never
// caps a batch. Returns true when the end test was met, false on ESC.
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

// The game's own frame loop: the timer's counter, and ESC or the close button to leave.
template <typename Done, typename Step, typename Draw>
bool frame_loop(Done done, Step step, Draw draw)
{
    return frame_loop(speed_counter, leave_requested, done, step, draw);
}
