// Where the 2D screens stand on a screen of any size (they were laid out for 800 x 600
// and are drawn at a whole-number scale, each held on its own corner or on the middle),
// and which monitor of the desktop full screen covers.
#pragma once

#include <vector>

const int LAYOUT_W = 800;   // the 2D screens' own width, layout pixels
const int LAYOUT_H = 600;   // and height

// Screen pixels per layout pixel: the largest whole number at which 800 x 600 still
// fits, and never less than 1, so that letters and edges stay sharp.
int layout_scale(int width, int height);

// What a 2D item keeps still when the screen is larger than 800 x 600.
enum anchor {
    ANCHOR_TOP_LEFT,       // the network status line
    ANCHOR_TOP_RIGHT,      // the version line
    ANCHOR_BOTTOM_LEFT,    // the aiming panel
    ANCHOR_BOTTOM_RIGHT,   // the logo badge
    ANCHOR_LEFT,           // the middle of the left edge: player 1's column of the result screen
    ANCHOR_RIGHT,          // the middle of the right edge: player 2's column
    ANCHOR_CENTRE          // the menu picture, the result screen's middle, the waiting screens
};

struct ScreenPoint {
    int x, y;
};

// The screen the 2D items are drawn on, in screen pixels, and their scale.
struct Layout {
    int width, height;
    int scale;
};
Layout layout_of(int width, int height);

// Where layout point (x, y), given as on an 800 x 600 screen, lands on this screen when
// it holds on to anchor: the anchor's corner (or the middle) stays where it is and
// everything else grows away from it by the scale.
ScreenPoint to_screen(const Layout &layout, anchor held_on, int x, int y);

// The layout point under screen point (x, y) for an item held on anchor: the inverse of
// to_screen, every screen pixel of a scaled layout pixel giving that layout pixel.
ScreenPoint to_layout(const Layout &layout, anchor held_on, int x, int y);

// The layout pixels from the start of an item at layout x left_x, held on left_held, to
// the start of one at right_x, held on right_held, as this screen places them: items held
// on opposite sides part by the screen's spare width, which counts here at the scale the
// items are drawn at (rounded down, so that a line that long still ends in time).
int layout_gap(const Layout &layout, anchor left_held, int left_x, anchor right_held, int right_x);

// One monitor of the desktop, in desktop pixels.
struct Monitor {
    int x, y;
    int width, height;
    bool primary;
};

// The monitor full screen covers: the primary one; without a primary, the first listed
// (the desktop's own order, left to right); without any (a server without RandR), the
// whole desktop of desktop_w x desktop_h.
Monitor full_screen_monitor(const std::vector<Monitor> &monitors, int desktop_w, int desktop_h);
