// Writes one line of a waiting screen's words as the game writes them, in the menu's small
// font from the game's own fonts.dat: white ink on black, into a BMP the size of the line.
// Prints the line's width and height. A test compares the ink with what a window shows, so
// that one waiting screen is told from the others by what it says.
//   notice_words FONTS_DAT TEXT OUT_BMP
#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "../../data/fonts.h"

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: notice_words FONTS_DAT TEXT OUT_BMP\n");
        return 2;
    }
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
        return 2;
    set_color_depth(32);
    DATAFILE *fonts = load_datafile(argv[1]);
    if (!fonts) {
        std::fprintf(stderr, "notice_words: cannot load %s\n", argv[1]);
        return 2;
    }
    const FONT *small = static_cast<const FONT *>(fonts[FNT_MENU_SMALL].dat);
    // As the game's text line: one column wider than the text.
    BITMAP *line = create_bitmap(text_length(small, argv[2]) + 1, text_height(small));
    clear_to_color(line, makecol(0, 0, 0));
    textout_ex(line, small, argv[2], 0, 0, makecol(255, 255, 255), -1);
    if (save_bitmap(argv[3], line, nullptr) != 0) {
        std::fprintf(stderr, "notice_words: cannot write %s\n", argv[3]);
        return 2;
    }
    std::printf("%d %d\n", line->w, line->h);
    return 0;
}
