// The controls card's picture.
#include "controls_card.h"

#include <allegro.h>


namespace {

// The card's size, and where its lines stand on it, in pixels of an 800 x 600 screen;
// centred there, it leaves the aiming panel in the bottom-left corner in view.
const int CARD_W = 500, CARD_H = 420;
const int MARGIN = 28;
const int KEYS_X = MARGIN, DOES_X = 236;

struct ControlLine {
    const char *keys;
    const char *does;   // null: a heading
};

const ControlLine LINES[] = {
    {"Mouse", nullptr},
    {"Left button on + / -", "power, elevation, turn"},
    {"Left button on the menu", "choose"},
    {"Keys while aiming", nullptr},
    {"UP / DOWN", "elevation up / down"},
    {"PAGE UP / PAGE DOWN", "power up / down"},
    {"+ / -", "power up / down"},
    {"A / D", "turn the barrel left / right"},
    {"LEFT / RIGHT", "slide the camera"},
    {"SPACE", "fire"},
    {"ESC", "abandon the match"},
    {"Any time", nullptr},
    {"F1", "show or hide this card"},
};

} // namespace

BITMAP *make_controls_card(const FONT *title_font, const FONT *text_font)
{
    BITMAP *const card = create_bitmap(CARD_W, CARD_H);
    // The waiting screens' deep blue, the menu labels' warm white, the version line's grey.
    const int ground = makecol(20, 30, 60);
    const int ink = makecol(255, 248, 228);
    const int quiet = makecol(160, 160, 170);
    clear_to_color(card, ground);
    rect(card, 0, 0, CARD_W - 1, CARD_H - 1, ink);
    rect(card, 3, 3, CARD_W - 4, CARD_H - 4, quiet);
    textout_centre_ex(card, title_font, "Controls", CARD_W / 2, MARGIN - 8, ink, -1);

    const int line_h = text_height(text_font) + 6;
    int y = MARGIN + text_height(title_font) + 8;
    for (const ControlLine &line : LINES) {
        if (!line.does) {
            y += line_h / 2;
            textout_ex(card, text_font, line.keys, KEYS_X, y, quiet, -1);
        } else {
            textout_ex(card, text_font, line.keys, KEYS_X + 12, y, ink, -1);
            textout_ex(card, text_font, line.does, DOES_X, y, ink, -1);
        }
        y += line_h;
    }
    textout_centre_ex(card, text_font, "F1 or ESC hides this card", CARD_W / 2,
                      CARD_H - MARGIN - text_height(text_font) + 6, quiet, -1);
    return card;
}
