// What the game's drawing and input units share: the Allegro and OpenGL headers, the
// datafiles' indexes, the globals that live for the whole run, and the frame loop on the
// game's own clock. The library-free constants and the loop itself are in constants.h and
// frame_loop.h, which come with it.
#pragma once

#include <allegro.h>
#include <alleggl.h>
#include <GL/glu.h>

#include <atomic>

#include "../data/texture.h"
#include "../data/images.h"
#include "../data/fonts.h"
#include "../data/sounds.h"

#include "constants.h"
#include "frame_loop.h"

// Logic steps due: the timer adds 1 sixty times a second, each phase sets it to 0
// on entry and takes 1 off per step. Atomic because the timer runs outside the main flow.
extern std::atomic<int> speed_counter;
extern int use_texturing;           // non-zero: field and wall drawn textured (config.txt)
extern int use_mipmapping;          // non-zero: field and wall textures get mipmaps (config.txt)
extern DATAFILE *texturedat;        // data/texture.dat: ground and wall textures
extern DATAFILE *imagedat;          // data/images.dat: menu picture, aiming panels, logo
extern DATAFILE *fontdat;           // data/fonts.dat: version line, panel numbers, result texts,
                                    // the menu's player 2 words
extern DATAFILE *sounddat;          // data/sounds.dat: miss, hit, firing, adjust, hover
extern int changing_sample_voice;   // the voice that plays the adjust sound while aiming

// The timer callback: one more logic step is due.
void increment_speed_counter();

// Plays one of sounds.dat's effects at full volume, centred, at its own rate, once.
void play_effect(int index);

// Raised when the player clicks the window's close button: every loop then ends as ESC
// ends it, and the game leaves as Exit leaves. Allegro calls the button's callback on a
// thread of its own, hence atomic.
extern std::atomic<bool> close_requested;

// The close button's callback: it only raises close_requested.
void request_close();

// True while ESC is held, unless the controls card takes it.
bool esc_down();

// The phase under way is to be left: ESC held, or the close button clicked.
bool leave_requested();

// The game's own frame loop: the timer's counter, and ESC or the close button to leave.
template <typename Done, typename Step, typename Draw>
bool frame_loop(Done done, Step step, Draw draw)
{
    return frame_loop(speed_counter, leave_requested, done, step, draw);
}
