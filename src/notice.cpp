#include "notice.h"

#include "layout.h"
#include "menu.h"
#include "render.h"

namespace {

// The words of the waiting screens stand on this colour; the result screen's grey is
// kept for results alone.
const int NOTICE_RED = 20, NOTICE_GREEN = 30, NOTICE_BLUE = 60;

} // namespace

TextLine::~TextLine()
{
    if (bitmap_)
        destroy_bitmap(bitmap_);
}

BITMAP *TextLine::show(const std::string &text)
{
    if (bitmap_ && text == text_)
        return bitmap_;
    if (bitmap_)
        destroy_bitmap(bitmap_);
    const FONT *font = static_cast<const FONT *>(fontdat[FNT_MENU_SMALL].dat);
    bitmap_ = create_bitmap(text_length(font, text.c_str()) + 1, text_height(font));
    clear_to_color(bitmap_, bitmap_mask_color(bitmap_));
    textout_ex(bitmap_, font, text.c_str(), 0, 0, makecol(255, 255, 255), _textmode);
    text_ = text;
    return bitmap_;
}

void Notice::draw(const std::string &first, const std::string &second)
{
    BITMAP *const top = first_.show(first);
    BITMAP *const bottom = second_.show(second);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    begin_2d();
    clear_bitmap(screen);
    rectfill(screen, 0, 0, SCREEN_W, SCREEN_H, makecol(NOTICE_RED, NOTICE_GREEN, NOTICE_BLUE));
    draw_layout_sprite(top, ANCHOR_CENTRE, centred(LAYOUT_W, top->w), LAYOUT_H / 2 - top->h - 6);
    draw_layout_sprite(bottom, ANCHOR_CENTRE, centred(LAYOUT_W, bottom->w), LAYOUT_H / 2 + 6);
    end_2d();
    show_frame();
    // Nothing moves on a waiting screen: the other game on this machine gets the time.
    rest(5);
}

bool EscPress::pressed()
{
    if (close_requested)
        return true;
    if (!key[KEY_ESC]) {
        armed_ = true;
        return false;
    }
    return armed_;
}
