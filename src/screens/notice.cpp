// The waiting screens' words and their one frame.
#include "notice.h"

#include "layout.h"
#include "menu.h"
#include "render.h"
#include "text_fit.h"
#include "word_wrap.h"

#include <limits>

namespace {

// The words of the waiting screens stand on this colour; the result screen's grey is
// kept for results alone.
const int NOTICE_RED = 20, NOTICE_GREEN = 30, NOTICE_BLUE = 60;
// The words keep this far from the screen's sides.
const int NOTICE_MARGIN = 16;

} // namespace

TextLine::~TextLine()
{
    if (bitmap_)
        destroy_bitmap(bitmap_);
}

BITMAP *TextLine::show(const Context &ctx, const std::string &text)
{
    return show(ctx, text, std::numeric_limits<int>::max());
}

BITMAP *TextLine::show(const Context &ctx, const std::string &text, int room)
{
    if (bitmap_ && text == text_ && room == room_)
        return bitmap_;
    if (bitmap_)
        destroy_bitmap(bitmap_);
    const FONT *small = font_of(ctx, FNT_MENU_SMALL);
    // The line is a pixel wider than its words.
    const std::string shown =
        cut_to_fit(text, [&](const std::string &t) { return text_length(small, t.c_str()); }, room - 1);
    bitmap_ = create_bitmap(text_length(small, shown.c_str()) + 1, text_height(small));
    clear_to_color(bitmap_, bitmap_mask_color(bitmap_));
    textout_ex(bitmap_, small, shown.c_str(), 0, 0, makecol(255, 255, 255), _textmode);
    text_ = text;
    room_ = room;
    return bitmap_;
}

void Notice::draw(Context &ctx, const std::string &first, const std::string &second)
{
    const int room = LAYOUT_W - 2 * NOTICE_MARGIN;
    BITMAP *const top = first_.show(ctx, first, room);
    if (second != second_ || second_shown_.empty()) {
        const FONT *small = font_of(ctx, FNT_MENU_SMALL);
        second_ = second;
        second_lines_ = wrap_words(second, room, [&](const std::string &t) { return text_length(small, t.c_str()); });
        if (second_lines_.empty())
            second_lines_.emplace_back();
        second_shown_.resize(second_lines_.size());
        for (auto &line : second_shown_)
            if (!line)
                line = std::make_unique<TextLine>();
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    begin_2d();
    clear_bitmap(screen);
    rectfill(screen, 0, 0, SCREEN_W, SCREEN_H, makecol(NOTICE_RED, NOTICE_GREEN, NOTICE_BLUE));
    draw_layout_sprite(top, ANCHOR_CENTRE, centred(LAYOUT_W, top->w), LAYOUT_H / 2 - top->h - 6);
    int y = LAYOUT_H / 2 + 6;
    for (std::size_t i = 0; i < second_lines_.size(); ++i) {
        BITMAP *const line = second_shown_[i]->show(ctx, second_lines_[i]);
        draw_layout_sprite(line, ANCHOR_CENTRE, centred(LAYOUT_W, line->w), y);
        y += line->h + 2;
    }
    end_2d();
    show_frame(ctx);
    // Nothing moves on a waiting screen: the other game on this machine gets the time.
    rest(5);
}

namespace {

// What C does with the code, after the code on the top line: offered until it is pressed,
// then how the copying went, until the code changes.
std::string copy_words(const std::string &code, const std::string &copied, bool failed)
{
    if (code != copied)
        return "C copies it";
    return failed ? "it could not be copied" : "copied";
}

} // namespace

bool code_wait_screen(Context &ctx, const std::function<CodeWait()> &view)
{
    Notice notice;
    begin_screen(ctx);
    std::string copied;   // the code C last handed over, or tried to
    bool failed = false;
    for (;;) {
        const CodeWait now = view();
        if (now.over)
            return true;
        read_frame_input(ctx);
        if (ctx.closing || ctx.input.pressed(KEY_ESC))
            return false;
        if (ctx.input.pressed(KEY_C) && !now.code.empty()) {
            failed = !ctx.copy_to_clipboard || !ctx.copy_to_clipboard(now.code);
            copied = now.code;
        }
        const std::string first =
            now.code.empty() ? now.first : now.first + " - " + copy_words(now.code, copied, failed);
        notice.draw(ctx, first, now.second);
    }
}
