// Reads the number in one of the aiming panel's fields from a picture of it: writes every
// number the panel can show in the panel's own font, as the game writes it into the
// field, and prints the one that matches the picture's ink pixel for pixel ("none" and
// exit status 1 when none does).
//   read_panel FONTS_DAT FIELD_BMP
// FIELD_BMP holds the field's black box as the game clears it: 50 x 28 pixels, the
// number's top-left corner one pixel in and two down.
#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "../../data/fonts.h"

namespace {

bool ink(BITMAP *bitmap, int x, int y)
{
    return getr(getpixel(bitmap, x, y)) > 127;
}

bool same_ink(BITMAP *a, BITMAP *b)
{
    for (int y = 0; y < a->h; ++y)
        for (int x = 0; x < a->w; ++x)
            if (ink(a, x, y) != ink(b, x, y))
                return false;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: read_panel FONTS_DAT FIELD_BMP\n");
        return 2;
    }
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
        return 2;
    set_color_depth(32);
    DATAFILE *fonts = load_datafile(argv[1]);
    BITMAP *shown = load_bitmap(argv[2], nullptr);
    if (!fonts || !shown) {
        std::fprintf(stderr, "read_panel: cannot load %s or %s\n", argv[1], argv[2]);
        return 2;
    }
    const FONT *digits = static_cast<const FONT *>(fonts[FNT_PANEL_DIGITS].dat);
    BITMAP *written = create_bitmap(shown->w, shown->h);
    // Power 10 to 70, elevation 15 to 90 and turn -90 to 90, with room either side; a
    // value a hair under 0 is written "-0.0".
    for (int tenths = -1000; tenths <= 1000; ++tenths)
        for (const char *sign : {"", "-"}) {
            char text[32];
            if (*sign && tenths != 0)
                continue;
            std::snprintf(text, sizeof text, "%s%.1f", sign, tenths / 10.0);
            clear_to_color(written, makecol(0, 0, 0));
            textout_ex(written, digits, text, 1, 2, makecol(255, 255, 255), 0);
            if (same_ink(written, shown)) {
                std::printf("%s\n", text);
                return 0;
            }
        }
    std::printf("none\n");
    return 1;
}
