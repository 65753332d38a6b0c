// Text from Debian's DejaVu fonts through FreeType.
#include "typeface.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

// Turns strings into ink masks with FreeType and places and paints them, or draws a font's
// printable ASCII characters into a grid bitmap. For text, render_text gathers glyphs on a Scratch
// canvas and crops them to a TextMask, whose baseline records where the letters stand; placing and
// painting then work on the mask alone. glyph_grid goes another way, measuring the glyphs first
// and then drawing them in hard one-bit shapes. Both read the face's single glyph slot, which the
// next load overwrites, so a glyph must be used before another is loaded.
static const char *const FONT_FOLDER = "/usr/share/fonts/truetype/dejavu/";

// Starts FreeType on first use; later calls return the same library, which all faces share.
static FT_Library library()
{
    static FT_Library lib = nullptr;
    if (!lib && FT_Init_FreeType(&lib) != 0)
        throw std::runtime_error("cannot start FreeType");
    return lib;
}

Typeface::Typeface(const std::string &file_name, int pixels_) : face(nullptr), pixels(pixels_)
{
    const std::string path = FONT_FOLDER + file_name;
    if (FT_New_Face(library(), path.c_str(), 0, &face) != 0)
        throw std::runtime_error("cannot open font " + path);
    // A width of 0 makes FreeType use the height for both.
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels));
}

Typeface::~Typeface()
{
    FT_Done_Face(face);
}

// Measures the ink of a rendered H, which has no parts below the baseline. Each call renders it
// afresh.
int Typeface::cap_height() const
{
    return render_text(*this, "H").height;
}

float TextMask::at(int x, int y) const
{
    // Outside counts as no ink; grown relies on this when it looks past the mask's edges.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return 0.0f;
    return ink[static_cast<size_t>(y) * width + x];
}

// Loads one glyph rendered smooth or mono; its bitmap is in face->glyph.
static FT_GlyphSlot load_glyph(FT_Face face, unsigned char c, bool mono)
{
    const FT_Int32 flags = FT_LOAD_RENDER | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
    if (FT_Load_Char(face, c, flags) != 0)
        throw std::runtime_error(std::string("no glyph for ") + static_cast<char>(c));
    return face->glyph;
}

static float glyph_ink(const FT_Bitmap &bitmap, int x, int y)
{
    const unsigned char *row = bitmap.buffer + static_cast<long>(y) * bitmap.pitch;
    // Mono rows pack eight pixels to a byte, the leftmost in the high bit: x = 10 tests byte 1
    // with 0x20.
    if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
        return (row[x >> 3] & (0x80 >> (x & 7))) ? 1.0f : 0.0f;
    return static_cast<float>(row[x]) / 255.0f;
}

// A scratch canvas with room for any text of the face: ink is drawn relative to a
// pen that starts at (margin, margin + ascent), then cropped to its ink box.
struct Scratch {
    int width, height, origin_x, origin_y;
    std::vector<float> ink;

    // Neighbouring glyphs can overlap, so their ink adds up, but to no more than 1. Pixels off the
    // canvas are dropped.
    void add(int x, int y, float v)
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        float &cell = ink[static_cast<size_t>(y) * width + x];
        cell = std::min(1.0f, cell + v);
    }
};

static TextMask cropped(const Scratch &s)
{
    // The box starts inside out, so the first inked pixel sets all four sides. Without ink, as for
    // a string of spaces, x2 stays -1.
    int x1 = s.width, y1 = s.height, x2 = -1, y2 = -1;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (s.ink[static_cast<size_t>(y) * s.width + x] > 0.0f) {
                x1 = std::min(x1, x);
                x2 = std::max(x2, x);
                y1 = std::min(y1, y);
                y2 = std::max(y2, y);
            }
    TextMask mask;
    if (x2 < 0)
        return mask;
    mask.width = x2 - x1 + 1;
    mask.height = y2 - y1 + 1;
    // Counts rows from the crop's top to the baseline: origin_y 48 and first ink in row 39 give 9.
    mask.baseline = s.origin_y - y1;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            mask.ink.push_back(s.ink[static_cast<size_t>(y) * s.width + x]);
    return mask;
}

TextMask render_text(const Typeface &type, const std::string &text, bool mono)
{
    const int margin = type.pixels * 2;
    // Five letters at 12 pixels get 5 * 24 + 48 = 168 columns and 36 + 24 = 60 rows, with the
    // baseline at row 48.
    Scratch s{static_cast<int>(text.size()) * type.pixels * 2 + margin * 2, type.pixels * 3 + margin,
              margin, margin + type.pixels * 2, {}};
    s.ink.assign(static_cast<size_t>(s.width) * s.height, 0.0f);
    int pen = s.origin_x;
    FT_UInt previous = 0;
    // Each byte is looked up as one character code, so multi-byte UTF-8 characters would come out
    // as several glyphs.
    for (unsigned char c : text) {
        const FT_UInt index = FT_Get_Char_Index(type.face, c);
        // Index 0 stands for no previous glyph, so the first character is not kerned.
        if (previous && FT_HAS_KERNING(type.face)) {
            FT_Vector kern;
            FT_Get_Kerning(type.face, previous, index, FT_KERNING_DEFAULT, &kern);
            pen += static_cast<int>(kern.x >> 6);
        }
        const FT_GlyphSlot glyph = load_glyph(type.face, c, mono);
        for (unsigned y = 0; y < glyph->bitmap.rows; ++y)
            for (unsigned x = 0; x < glyph->bitmap.width; ++x)
                s.add(pen + glyph->bitmap_left + static_cast<int>(x), s.origin_y - glyph->bitmap_top + static_cast<int>(y),
                      glyph_ink(glyph->bitmap, static_cast<int>(x), static_cast<int>(y)));
        // Advances come in 64ths of a pixel, and adding 32 rounds to the nearest: 7.5 pixels is
        // 480, and 512 >> 6 gives 8.
        pen += static_cast<int>((glyph->advance.x + 32) >> 6);
        previous = index;
    }
    return cropped(s);
}

TextMask grown(const TextMask &mask, int radius)
{
    TextMask out;
    out.width = mask.width + radius * 2;
    out.height = mask.height + radius * 2;
    // The new rows above push the baseline down by radius. To surround the original, the grown
    // mask must be painted radius pixels further left and up.
    out.baseline = mask.baseline + radius;
    out.ink.assign(static_cast<size_t>(out.width) * out.height, 0.0f);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            float best = 0.0f;
            // Takes the strongest ink within a disc around the pixel. The added radius in the
            // limit fills the disc out: for radius 1 the limit is 2, so diagonal neighbours count
            // too.
            for (int dy = -radius; dy <= radius; ++dy)
                for (int dx = -radius; dx <= radius; ++dx)
                    if (dx * dx + dy * dy <= radius * radius + radius)
                        best = std::max(best, mask.at(x - radius + dx, y - radius + dy));
            out.ink[static_cast<size_t>(y) * out.width + x] = best;
        }
    return out;
}

void paint_text(BITMAP *bmp, const TextMask &mask, int x, int y, Colour top, Colour bottom)
{
    for (int j = 0; j < mask.height; ++j) {
        // A mask of one row takes the top colour, as the division would be by zero.
        const float t = mask.height > 1 ? float(j) / float(mask.height - 1) : 0.0f;
        const Colour c = mix(top, bottom, t);
        for (int i = 0; i < mask.width; ++i)
            blend(bmp, x + i, y + j, c, mask.at(i, j));
    }
}

void paint_text(BITMAP *bmp, const TextMask &mask, int x, int y, Colour colour)
{
    paint_text(bmp, mask, x, y, colour, colour);
}

Placement centred_in(const TextMask &mask, const Typeface &type, Box box)
{
    // Height is centred by the capitals, not by the mask's own ink, so texts with and without
    // descenders share a baseline. A box from y 38 with height 28 and capitals of 9 gives 38 + 37
    // / 2 = 56.
    const int cap = type.cap_height();
    const int baseline = box.y1 + (box.height() + cap) / 2;
    return {box.x1 + (box.width() - mask.width) / 2, baseline - mask.baseline};
}

bool fits(const TextMask &mask, Placement p, Box box)
{
    // Box edges are inclusive, hence the - 1: a mask 10 wide at x 5 ends at 14.
    return p.x >= box.x1 && p.y >= box.y1 && p.x + mask.width - 1 <= box.x2 &&
           p.y + mask.height - 1 <= box.y2;
}

// Glyph grid geometry: every cell of a row has the same height, that of the tallest
// character, so Allegro's font height is the full line.
struct CellMetrics {
    int top;                            // rows from the cell's top to the baseline
    int height;                         // rows from the highest ink to the lowest
};

static CellMetrics cell_metrics(FT_Face face, int top_padding)
{
    int top = 0, bottom = 0;
    for (int c = 32; c <= 126; ++c) {
        const FT_GlyphSlot g = load_glyph(face, static_cast<unsigned char>(c), true);
        if (g->bitmap.rows == 0)
            continue;
        top = std::max(top, g->bitmap_top);
        // A glyph of 12 rows whose top is 9 above the baseline reaches 3 below it.
        bottom = std::max(bottom, static_cast<int>(g->bitmap.rows) - g->bitmap_top);
    }
    return {top + top_padding, top + top_padding + bottom};
}

// Width of one character's cell: its advance, widened if its ink would stick out.
static int cell_width(FT_GlyphSlot g)
{
    const int advance = static_cast<int>((g->advance.x + 32) >> 6);
    // A negative left bearing counts as 0 here and in draw_glyph_cell; the two must agree or ink
    // would leave its cell.
    const int ink_right = std::max(0, g->bitmap_left) + static_cast<int>(g->bitmap.width);
    return std::max({1, advance, ink_right});
}

static void draw_glyph_cell(BITMAP *grid, FT_GlyphSlot g, int cell_x, int cell_y, int width, CellMetrics m)
{
    rectfill(grid, cell_x, cell_y, cell_x + width - 1, cell_y + m.height - 1, 0);
    const int left = cell_x + std::max(0, g->bitmap_left);
    const int top = cell_y + m.top - g->bitmap_top;
    for (unsigned y = 0; y < g->bitmap.rows; ++y)
        for (unsigned x = 0; x < g->bitmap.width; ++x)
            if (glyph_ink(g->bitmap, static_cast<int>(x), static_cast<int>(y)) > 0.0f)
                putpixel(grid, left + static_cast<int>(x), top + static_cast<int>(y), 1);
}

BITMAP *glyph_grid(const Typeface &type, int top_padding)
{
    const int per_row = 16, first = 32, last = 126;
    const CellMetrics m = cell_metrics(type.face, top_padding);
    std::vector<int> widths;
    for (int c = first; c <= last; ++c)
        widths.push_back(cell_width(load_glyph(type.face, static_cast<unsigned char>(c), true)));
    // Rounds up: 95 characters give 110 / 16 = 6 rows, the last holding 15.
    const int rows = (last - first + per_row) / per_row;
    int grid_width = 0;
    for (int row = 0; row < rows; ++row) {
        // Starts at 1 for the border on the left; each cell then adds its own on the right.
        int row_width = 1;
        for (int i = row * per_row; i < std::min<int>((row + 1) * per_row, widths.size()); ++i)
            row_width += widths[i] + 1;
        grid_width = std::max(grid_width, row_width);
    }
    BITMAP *grid = create_bitmap_ex(8, grid_width, rows * (m.height + 1) + 1);
    if (!grid)
        throw std::runtime_error("out of memory for a glyph grid");
    // 255 remains in the one-pixel gaps and sets them apart from the cells, which use 0 for
    // background and 1 for ink.
    clear_to_color(grid, 255);
    int left = 0;
    for (int c = first; c <= last; ++c) {
        const int i = c - first;
        if (i % per_row == 0)
            left = 1;
        // The glyph is loaded again because the width pass left only the last one in the slot.
        const FT_GlyphSlot g = load_glyph(type.face, static_cast<unsigned char>(c), true);
        draw_glyph_cell(grid, g, left, (i / per_row) * (m.height + 1) + 1, widths[i], m);
        left += widths[i] + 1;
    }
    return grid;
}
