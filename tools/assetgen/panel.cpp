// The aiming panels, one per player in that player's colour. The game draws the
// numbers into the black fields every frame and reads the plus and minus buttons at
// fixed places, so those places are laid out here pixel for pixel.
#include "assets.h"

#include "typeface.h"

#include "constants.h"


#include <stdexcept>

const int PANEL_W = 148, PANEL_H = 176;

// A value's row: its black number field and its plus and minus buttons.
struct ControlRow {
    const char *label;
    Box field;                          // where the game writes the number
    int plus_y1, minus_y1;              // top rows of the buttons, each 7 pixels high
};
const ControlRow CONTROL_ROWS[] = {
    {"Power", {78, 38, 127, 65}, 40, 55},
    {"Elevation", {78, 73, 127, 100}, 75, 90},
    {"Turn", {78, 108, 127, 135}, 110, 125},
};
const int BUTTON_X1 = 130, BUTTON_X2 = 141, BUTTON_H = 7;
const Box SCORE_FIELD = {96, 145, 141, 171};   // the game writes the score at (100, 148)
const Box SCORE_ROW = {8, 145, 90, 171};
const int LABEL_X = 8, LABEL_RIGHT = 74;

static void paint_body(BITMAP *bmp, Colour c)
{
    const Box outer = {0, 0, PANEL_W - 1, PANEL_H - 1};
    const Box inner = {2, 2, PANEL_W - 3, PANEL_H - 1};
    fill_rounded(bmp, outer, 10.0f, 0.0f, scaled(c, 0.45f), scaled(c, 0.35f));
    fill_rounded(bmp, inner, 8.0f, 0.0f, mix(c, {255, 255, 255}, 0.25f), scaled(c, 0.55f));
}

// Light text with a soft dark shadow one pixel down and right.
static void paint_shadowed(BITMAP *bmp, const TextMask &mask, Placement p, Colour top, Colour bottom)
{
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x)
            blend(bmp, p.x + 1 + x, p.y + 1 + y, {0, 0, 0}, 0.55f * mask.at(x, y));
    paint_text(bmp, mask, p.x, p.y, top, bottom);
}

static void paint_label(BITMAP *bmp, const Typeface &type, const char *text, Box row)
{
    const TextMask mask = render_text(type, text);
    Placement p = centred_in(mask, type, row);
    p.x = row.x1;
    if (!fits(mask, p, row))
        throw std::runtime_error(std::string("panel label does not fit: ") + text);
    paint_shadowed(bmp, mask, p, {245, 245, 250}, {245, 245, 250});
}

static void paint_header(BITMAP *bmp, int player, Colour c)
{
    const Typeface type("DejaVuSans-Bold.ttf", 14);
    const TextMask mask = render_text(type, player == 1 ? "PLAYER 1" : "PLAYER 2");
    const Placement p = centred_in(mask, type, Box{4, 4, PANEL_W - 5, 30});
    paint_shadowed(bmp, mask, p, {255, 255, 255}, mix(c, {255, 255, 255}, 0.7f));
    for (int x = 8; x < PANEL_W - 8; ++x) {
        put(bmp, x, 31, scaled(c, 0.4f));
        put(bmp, x, 32, mix(c, {255, 255, 255}, 0.45f));
    }
}

static void paint_field(BITMAP *bmp, Box field, Colour c)
{
    rectfill(bmp, field.x1, field.y1, field.x2, field.y2, makecol32(0, 0, 0));
    sunken_frame(bmp, field, scaled(c, 0.3f), mix(c, {255, 255, 255}, 0.5f));
}

// A bevelled button exactly the size of the area the game reads, with a plus or minus.
static void paint_button(BITMAP *bmp, int y1, bool plus)
{
    const Box b = {BUTTON_X1, y1, BUTTON_X2, y1 + BUTTON_H - 1};
    fill_gradient(bmp, b, {236, 236, 242}, {160, 164, 180});
    raised_edge(bmp, b, {255, 255, 255}, {70, 72, 86});
    const Colour ink = {28, 30, 44};
    const int mid = y1 + BUTTON_H / 2;
    for (int x = BUTTON_X1 + 3; x <= BUTTON_X2 - 3; ++x)
        put(bmp, x, mid, ink);
    if (!plus)
        return;
    for (int y = y1 + 1; y <= b.y2 - 1; ++y) {
        put(bmp, BUTTON_X1 + 5, y, ink);
        put(bmp, BUTTON_X1 + 6, y, ink);
    }
}

// The pair of buttons sits in a sunken track beside its field.
static void paint_buttons(BITMAP *bmp, const ControlRow &row, Colour c)
{
    const Box track = {BUTTON_X1 - 1, row.field.y1, BUTTON_X2 + 1, row.field.y2};
    fill_gradient(bmp, track, scaled(c, 0.35f), scaled(c, 0.5f));
    paint_button(bmp, row.plus_y1, true);
    paint_button(bmp, row.minus_y1, false);
}

BITMAP *make_panel(int player)
{
    const Colour c = player == 1 ? player_colour(P1R, P1G, P1B) : player_colour(P2R, P2G, P2B);
    BITMAP *bmp = new_canvas(PANEL_W, PANEL_H, MASK_COLOUR);
    paint_body(bmp, c);
    paint_header(bmp, player, c);
    const Typeface label_type("DejaVuSans-Bold.ttf", 12);
    for (const ControlRow &row : CONTROL_ROWS) {
        paint_label(bmp, label_type, row.label, Box{LABEL_X, row.field.y1, LABEL_RIGHT, row.field.y2});
        paint_field(bmp, row.field, c);
        paint_buttons(bmp, row, c);
    }
    paint_label(bmp, label_type, "Score", SCORE_ROW);
    paint_field(bmp, SCORE_FIELD, c);
    return bmp;
}
