// The game's four bitmap fonts, cut from DejaVu faces into Allegro glyph grids.
#include "assets.h"

#include "typeface.h"

#include <stdexcept>
#include <string>

// The menu's version line in the top-right corner: small and plain.
BITMAP *make_menu_small_font()
{
    return glyph_grid(Typeface("DejaVuSans.ttf", 12));
}

// Panel numbers: the widest value, "-90.0", must fit the 50 x 28 black field when
// written one pixel in from its left edge and two down from its top.
const int PANEL_FIELD_TEXT_WIDTH = 48, PANEL_FIELD_TEXT_HEIGHT = 26;

BITMAP *make_panel_digits_font()
{
    // Three empty rows on top bring the digits down to the middle of the field.
    BITMAP *grid = glyph_grid(Typeface("DejaVuSansCondensed-Bold.ttf", 18), 3);
    FONT *probe = grab_font_from_bitmap(grid);
    if (!probe)
        throw std::runtime_error("the panel font's glyph grid does not read back");
    const int width = text_length(probe, "-90.0"), height = text_height(probe);
    destroy_font(probe);
    if (width > PANEL_FIELD_TEXT_WIDTH || height > PANEL_FIELD_TEXT_HEIGHT)
        throw std::runtime_error("the panel font is too large for the number fields: \"-90.0\" is " +
                                 std::to_string(width) + " x " + std::to_string(height));
    return grid;
}

// The result screen's names, scores and winner line.
BITMAP *make_result_large_font()
{
    return glyph_grid(Typeface("DejaVuSans-Bold.ttf", 34));
}

// The words of the menu item that changes a setting, written by the game at run time:
// the face and size of the labels painted into the menu picture, so they look alike.
BITMAP *make_setting_label_font()
{
    return glyph_grid(Typeface(MENU_LABEL_FACE, menu_label_size()));
}
