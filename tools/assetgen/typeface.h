// Text from Debian's DejaVu fonts through FreeType: smooth text painted into the
// pictures, and the mono glyph grids that Allegro's datafile tool imports as fonts.
#pragma once

#include "canvas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

// One DejaVu face at one pixel size.
struct Typeface {
    FT_Face face;
    int pixels;                         // nominal size in pixels (the em)

    Typeface(const std::string &file_name, int pixels);   // a file of the DejaVu folder
    ~Typeface();
    Typeface(const Typeface &) = delete;
    Typeface &operator=(const Typeface &) = delete;

    int cap_height() const;             // ink height of "H": what centring text aligns on
};

// Rendered text: how much ink covers each pixel of its tight ink box.
struct TextMask {
    int width = 0, height = 0;
    int baseline = 0;                   // row of the mask on which the text stands
    std::vector<float> ink;             // width * height values 0..1

    float at(int x, int y) const;       // 0 outside the mask
};

// Renders text smoothly (mono = false) or in whole pixels (mono = true).
TextMask render_text(const Typeface &type, const std::string &text, bool mono = false);

// The mask grown by radius pixels in every direction: an outline to paint under the text.
TextMask grown(const TextMask &mask, int radius);

// Paints the mask with its top-left ink pixel at (x, y), in one colour or in a
// top-to-bottom gradient over the mask's height.
void paint_text(BITMAP *bmp, const TextMask &mask, int x, int y, Colour colour);
void paint_text(BITMAP *bmp, const TextMask &mask, int x, int y, Colour top, Colour bottom);

// Where the mask's top-left goes so that the text is centred in box: across by its
// ink, up and down by its capital letters (descenders hang below).
struct Placement {
    int x, y;
};
Placement centred_in(const TextMask &mask, const Typeface &type, Box box);

// True when the mask placed at p lies wholly inside box.
bool fits(const TextMask &mask, Placement p, Box box);

// The glyph grid of an Allegro bitmap font for characters 32 to 126: an 8-bit picture
// in which each glyph's cell (as wide as the glyph's advance, as high as the tallest
// character, plus top_padding empty rows above) is framed by index 255, with
// background index 0 and ink index 1.
BITMAP *glyph_grid(const Typeface &type, int top_padding = 0);
