// The main menu's picture: the title over a night-time duel scene, and the item labels
// on plates that fill exactly the items' hot areas, so the white outline the menu draws
// around a hovered item frames its plate. The fifth plate, who plays player 2, is bare:
// its words change with a click, so the game writes them at run time.
#include "assets.h"

#include "noise.h"
#include "sketch.h"
#include "typeface.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

const int MENU_SIZE = 400;
const Colour MENU_BACKGROUND = {14, 18, 34};    // also the screen around the picture
const Box CARD = {6, 6, 393, 393};
const float CARD_RADIUS = 18.0f;
const int HORIZON_Y = 282;

// Hot areas of the items in picture pixels, as the menu tests the pointer.
struct MenuItem {
    const char *label;
    Box area;
};
const MenuItem MENU_ITEMS[] = {
    {"Single game", {11, 174, 130, 192}},
    {"Best of three", {134, 208, 232, 221}},
    {"Best of five", {266, 164, 365, 179}},
    {"Exit", {187, 356, 285, 372}},
    // In the sky on the right, under best of five and clear of the shell's path.
    {"Network game", {256, 202, 375, 220}},
};

// The fifth item, just above Exit, and every text the game writes on it.
const Box PLAYER2_AREA = {150, 330, 321, 346};
const char *const PLAYER2_WORDS[] = {"Player 2: Human", "Player 2: Computer (easy)",
                                     "Player 2: Computer (hard)"};
const char *const MENU_LABEL_FACE = "DejaVuSansCondensed-Bold.ttf";

// Label text is the only near-white in the picture: nothing else may be this bright.
const Colour LABEL_INK = {255, 248, 228};

// The ridge of the distant hills is smoothed: a pixel it crosses is partly hill.
static Colour sky_or_field(int y, float ridge)
{
    const Colour sky_top = {18, 26, 58}, sky_low = {64, 92, 150};
    const Colour hill_colour = {30, 52, 64};
    const Colour field_top = {58, 106, 44}, field_low = {26, 64, 24};
    if (y >= HORIZON_Y)
        return mix(field_top, field_low, float(y - HORIZON_Y) / float(CARD.y2 - HORIZON_Y));
    const Colour sky = mix(sky_top, sky_low, float(y - CARD.y1) / float(HORIZON_Y - CARD.y1));
    const Colour hill = mix(hill_colour, sky_low, 0.15f * float(HORIZON_Y - y) / 30.0f);
    return mix(sky, hill, std::clamp(float(y) + 1.0f - ridge, 0.0f, 1.0f));
}

// Sky, distant hills and the field, clipped to the card's rounded corners.
static void paint_backdrop(BITMAP *bmp)
{
    const PeriodicNoise ridge(8, 5);
    for (int y = CARD.y1; y <= CARD.y2; ++y)
        for (int x = CARD.x1; x <= CARD.x2; ++x) {
            const float top = HORIZON_Y - 10.0f - 40.0f * ridge.at(float(x) / MENU_SIZE, 0.3f);
            blend(bmp, x, y, sky_or_field(y, top), rounded_coverage(CARD, CARD_RADIUS, CARD_RADIUS, x, y));
        }
}

static void paint_stars(BITMAP *bmp)
{
    Rng rng(9);
    for (int i = 0; i < 90; ++i) {
        const int x = 20 + rng.below(MENU_SIZE - 40), y = 16 + rng.below(HORIZON_Y - 90);
        const float glow = 0.3f + 0.5f * rng.uniform();
        blend(bmp, x, y, {170, 185, 225}, glow);
        if (rng.below(5) == 0)
            for (int d = -1; d <= 1; d += 2) {
                blend(bmp, x + d, y, {170, 185, 225}, glow * 0.4f);
                blend(bmp, x, y + d, {170, 185, 225}, glow * 0.4f);
            }
    }
}

// The duel: both cannons, the wall between them and a shell's path over it.
static void paint_duel(BITMAP *bmp)
{
    const int smoothing = 3;
    const Sketch s{new_canvas(MENU_SIZE * smoothing, MENU_SIZE * smoothing, MASK_COLOUR),
                   float(MENU_SIZE * smoothing)};
    const float ground = (HORIZON_Y + 16) / float(MENU_SIZE);
    paint_brick_wall(s, 0.47f, 0.53f, 0.625f, ground + 0.01f, 0.025f);
    paint_dotted_arc(s, 0.27f, 0.685f, 0.73f, 0.685f, 0.59f, 26, 0.004f, {230, 200, 120});
    paint_cannon(s, 0.17f, ground, 0.6f, true, {77, 77, 179}, 0.7f);
    paint_cannon(s, 0.83f, ground, 0.6f, false, {255, 77, 77}, 0.7f);
    overlay_smoothed(bmp, s.bmp, smoothing);
    destroy_bitmap(s.bmp);
}

static void paint_title(BITMAP *bmp)
{
    const Typeface title("DejaVuSans-Bold.ttf", 50);
    const TextMask text = render_text(title, "Rovodoruvo");
    const TextMask outline = grown(text, 3);
    const int x = (MENU_SIZE - text.width) / 2, y = 40;
    paint_text(bmp, outline, x - 3 + 4, y - 3 + 5, {0, 0, 0}, {0, 0, 0});
    paint_text(bmp, outline, x - 3, y - 3, {12, 14, 30});
    paint_text(bmp, text, x, y, {255, 228, 120}, {232, 112, 36});

    const Typeface small("DejaVuSans-Bold.ttf", 12);
    const TextMask line = render_text(small, "A R T I L L E R Y   D U E L   F O R   T W O");
    paint_text(bmp, line, (MENU_SIZE - line.width) / 2, y + text.height + 18, {150, 180, 228});
}

// A plate filling the item's hot area: a light rim around a dark glassy face.
static void paint_plate(BITMAP *bmp, Box area)
{
    fill_rounded(bmp, area, 4.0f, 4.0f, {150, 170, 220}, {90, 104, 150});
    const Box face = {area.x1 + 1, area.y1 + 1, area.x2 - 1, area.y2 - 1};
    fill_rounded(bmp, face, 3.0f, 3.0f, {46, 60, 108}, {22, 28, 58});
}

// Where a label may go: a pixel to spare all round inside the plate's rim.
static Box label_room(Box area)
{
    return {area.x1 + 2, area.y1 + 2, area.x2 - 2, area.y2 - 2};
}

static bool fits_centred(const Typeface &type, const TextMask &text, Box area)
{
    const Box room = label_room(area);
    return fits(text, centred_in(text, type, room), room);
}

// One size of label for all items: the largest whose every label fits its plate
// with a pixel to spare all round, the fifth item's words in the game's mono font too.
int menu_label_size()
{
    for (int pixels = 15; pixels >= 9; --pixels) {
        const Typeface type(MENU_LABEL_FACE, pixels);
        bool all_fit = true;
        for (const MenuItem &item : MENU_ITEMS)
            all_fit = all_fit && fits_centred(type, render_text(type, item.label), item.area);
        for (const char *words : PLAYER2_WORDS)
            all_fit = all_fit && fits_centred(type, render_text(type, words, true), PLAYER2_AREA);
        if (all_fit)
            return pixels;
    }
    throw std::runtime_error("the menu labels do not fit their items");
}

static void paint_labels(BITMAP *bmp)
{
    const Typeface type(MENU_LABEL_FACE, menu_label_size());
    for (const MenuItem &item : MENU_ITEMS) {
        paint_plate(bmp, item.area);
        const TextMask text = render_text(type, item.label);
        const Placement p = centred_in(text, type, label_room(item.area));
        paint_text(bmp, text, p.x, p.y, LABEL_INK);
    }
    paint_plate(bmp, PLAYER2_AREA);
}

BITMAP *make_menu_picture()
{
    BITMAP *bmp = new_canvas(MENU_SIZE, MENU_SIZE, MENU_BACKGROUND);
    paint_backdrop(bmp);
    paint_stars(bmp);
    paint_duel(bmp);
    paint_title(bmp);
    paint_labels(bmp);
    return bmp;
}

// Object 0 of images.dat is never shown; it only holds its place.
BITMAP *make_blank_picture()
{
    return new_canvas(16, 16, MASK_COLOUR);
}
