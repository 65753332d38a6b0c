// What every screen shares: the Allegro and OpenGL headers, the datafiles' indexes, the
// reading of the keyboard and the mouse, and the context the program hands every screen:
// the game's clock, the close flag, the datafiles, the texture switches, the adjust
// sound's voice and the random source. Nothing here is global: the program owns the one
// context of the run and passes it down.
#pragma once

#include <allegro.h>
#include <alleggl.h>
#include <GL/glu.h>

#include <atomic>
#include <functional>
#include <string>

#include "../../data/texture.h"
#include "../../data/images.h"
#include "../../data/fonts.h"
#include "../../data/sounds.h"

#include "constants.h"
#include "frame_loop.h"
#include "input.h"
#include "stage.h"
#include "text_field.h"

// The four datafiles, loaded at start-up and kept for the whole run.
struct Datafiles {
    DATAFILE *texture = nullptr;   // data/texture.dat: ground and wall textures
    DATAFILE *images = nullptr;    // data/images.dat: menu picture, aiming panels, logo
    DATAFILE *fonts = nullptr;     // data/fonts.dat: version line, panel numbers, result texts,
                                   // the menu's player 2 words
    DATAFILE *sounds = nullptr;    // data/sounds.dat: miss, hit, firing, adjust, hover
};

struct Context {
    Context() = default;
    Context(const Context &) = delete;
    Context &operator=(const Context &) = delete;

    // Logic steps due: the program's timer adds 1 sixty times a second, each phase sets it
    // to 0 on entry and takes 1 off per step. Atomic: the timer runs outside the main flow.
    std::atomic<int> ticks{0};
    // Raised when the player clicks the window's close button, or the desktop or the
    // terminal asks the game to end: every loop then ends as ESC ends it, and the game
    // leaves as Exit leaves. Raised on other threads, hence atomic.
    std::atomic<bool> closing{false};

    Datafiles data;
    int texturing = 1;         // non-zero: field and wall drawn textured (config.txt)
    int mipmapping = 0;        // non-zero: field and wall textures get mipmaps (config.txt)
    int adjust_voice = -1;     // the voice that plays the adjust sound while aiming; -1 none
    RandomSource rand = c_library_rand;   // every random choice of the screens

    // The program's reading of the keyboard and the mouse since its last reading.
    std::function<Input()> read_input;
    // X's selections, as the program reads and takes them. Another program may take its
    // time to hand its text over, so a paste is asked for, of CLIPBOARD (Ctrl+V) or of
    // PRIMARY (the middle button), and the request's number (never 0) comes back at once;
    // pasted gives its answer to a later frame. copy_to_clipboard takes CLIPBOARD with a
    // text of the game's, true when it is held.
    std::function<unsigned long()> ask_clipboard, ask_primary;
    std::function<PasteAnswer(unsigned long)> pasted;
    std::function<bool(const std::string &)> copy_to_clipboard;
    Input input;       // this frame's reading, once the controls card has taken its keys
    CardKeys card;     // the controls card: shown or not, and the ESC it holds
    long frames_shown = 0;   // frames shown since start-up
};

// Reads the keyboard and the mouse for this frame: the controls card takes its keys first,
// and every screen then reads ctx.input. With keep_presses, the presses of the reading
// before are kept as well, for a reading that nothing has acted on yet.
void read_frame_input(Context &ctx, bool keep_presses = false);

// A screen begins: what was pressed before it is not its own. The card still sees its keys.
void begin_screen(Context &ctx);

template <typename T>
T *datafile_object(DATAFILE *data, int index)
{
    return static_cast<T *>(data[index].dat);
}

inline BITMAP *image_of(const Context &ctx, int index)
{
    return datafile_object<BITMAP>(ctx.data.images, index);
}

inline const FONT *font_of(const Context &ctx, int index)
{
    return datafile_object<const FONT>(ctx.data.fonts, index);
}

// Plays one of sounds.dat's effects at full volume, centred, at its own rate, once.
void play_effect(const Context &ctx, int index);

// ESC held this frame, or tapped since the last, unless the controls card took it.
bool esc_down(const Context &ctx);

// The phase under way is to be left: ESC held, or the close button clicked.
bool leave_requested(const Context &ctx);

// What ends the phases at one keyboard: leave_requested.
LeaveTest leave_test(const Context &ctx);

// The game's own frame loop: the context's clock, the keyboard and the mouse read once per
// pass before the end test, and the leave test given. The leave test is asked after a
// step, so a press read in a pass without a step is kept for the next: a tap of ESC
// between two frames still leaves however fast the frames come.
template <typename Done, typename Step, typename Draw>
bool frame_loop(Context &ctx, const LeaveTest &leave, Done done, Step step, Draw draw)
{
    bool stepped = true;
    return frame_loop(
        ctx.ticks, leave,
        [&] {
            read_frame_input(ctx, !stepped);
            stepped = false;
            return done();
        },
        [&] {
            step();
            stepped = true;
        },
        draw);
}
