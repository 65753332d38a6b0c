// The network screen, the hosting screen and the Join screen: words and plates in the
// menu's lettering on the waiting screens' dark blue, the game's own pointer on top.
#include "network_screens.h"

#include "layout.h"
#include "render.h"
#include "word_wrap.h"

#include <algorithm>
#include <iterator>

namespace {

// The colours of the menu's plates and labels, and of the waiting screens.
const int BACKGROUND[3] = {20, 30, 60};
const int PLATE_RIM[3] = {150, 170, 220};
const int PLATE_FACE[3] = {46, 60, 108};
const int LABEL_INK[3] = {255, 248, 228};
const int HINT_INK[3] = {170, 185, 225};
const int REASON_INK[3] = {255, 200, 120};
const int WHITE[3] = {255, 255, 255};

int colour(const int (&rgb)[3])
{
    return makecol(rgb[0], rgb[1], rgb[2]);
}

// A box of the 800 x 600 layout, held on the screen's middle, both corners included.
struct Box {
    int x1, y1, x2, y2;
    bool holds(ScreenPoint p) const { return p.x >= x1 && p.x <= x2 && p.y >= y1 && p.y <= y2; }
};

struct Choice {
    Box box;
    const char *label;
    network_choice result;
};

const Choice CHOICES[] = {
    {{280, 220, 519, 255}, "Host a game", NETWORK_HOST},
    {{280, 275, 519, 310}, "Join a game", NETWORK_JOIN},
    {{280, 330, 519, 365}, "Back", NETWORK_BACK},
};
const int CHOICE_COUNT = static_cast<int>(std::size(CHOICES));

// The Join screen's field: wide enough for a code or a long host name with its port (a
// 59-character code with the host's IPv6 address takes about 400 of its 583 pixels for
// text, and 60 of the widest capital under 580), and within a 640 x 480 window, which
// shows the middle of the layout.
const Box FIELD = {100, 250, 699, 285};

ScreenPoint pointer_in_layout(const Input &input)
{
    return to_layout(current_layout(), ANCHOR_CENTRE, input.mouse_x, input.mouse_y);
}

bool enter_pressed(const Input &input)
{
    return input.pressed(KEY_ENTER) || input.pressed(KEY_ENTER_PAD);
}

// A screen's frame begins: the dark blue, in 2D.
void begin_page()
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    begin_2d();
    clear_bitmap(screen);
    rectfill(screen, 0, 0, SCREEN_W, SCREEN_H, colour(BACKGROUND));
}

// The frame ends with the pointer on top, and is shown. Nothing moves on these screens
// but the pointer: the rest of the machine gets the time between frames.
void end_page(Context &ctx)
{
    draw_pointer(ctx.input.mouse_x, ctx.input.mouse_y);
    end_2d();
    show_frame(ctx);
    rest(5);
}

void write_centred(const Context &ctx, int font, const std::string &text, int y, const int (&ink)[3])
{
    if (!text.empty())
        write_layout_text(font_of(ctx, font), text.c_str(), ANCHOR_CENTRE, LAYOUT_W / 2, y,
                          colour(ink), -1);
}

// The words of the screens stand within this width, 20 layout pixels in from either side.
const int WORDS_WIDTH = LAYOUT_W - 40;

// Sentences in the small font, wrapped within the screen's width and centred, one line
// under the other from y (a line break in the text starts a new line); the y under them.
int write_lines(const Context &ctx, const std::string &text, int y, const int (&ink)[3])
{
    const FONT *const font = font_of(ctx, FNT_MENU_SMALL);
    const int step = text_height(font) + 4;
    const auto width = [font](const std::string &line) { return text_length(font, line.c_str()); };
    for (const std::string &line : wrap_words(text, WORDS_WIDTH, width)) {
        write_centred(ctx, FNT_MENU_SMALL, line, y, ink);
        y += step;
    }
    return y;
}

void draw_title(const Context &ctx, const char *title)
{
    write_centred(ctx, FNT_RESULT_LARGE, title, 110, LABEL_INK);
}

// A plate as the menu's: a light rim around a dark face; outlined in white when it is
// the one the pointer or the keys are on.
void draw_plate(const Box &box, bool outlined)
{
    layout_rectfill(ANCHOR_CENTRE, box.x1, box.y1, box.x2, box.y2, colour(PLATE_RIM));
    layout_rectfill(ANCHOR_CENTRE, box.x1 + 1, box.y1 + 1, box.x2 - 1, box.y2 - 1, colour(PLATE_FACE));
    if (outlined)
        layout_rect(ANCHOR_CENTRE, box.x1 - 1, box.y1 - 1, box.x2 + 1, box.y2 + 1, colour(WHITE));
}

void draw_network_screen(Context &ctx, int selected, const std::string &problem)
{
    begin_page();
    draw_title(ctx, "Network game");
    const FONT *const label = font_of(ctx, FNT_SETTING_LABEL);
    for (int i = 0; i < CHOICE_COUNT; ++i) {
        const Choice &choice = CHOICES[i];
        draw_plate(choice.box, i == selected);
        const int middle_y = (choice.box.y1 + choice.box.y2 + 1 - text_height(label)) / 2;
        write_layout_text(label, choice.label, ANCHOR_CENTRE, LAYOUT_W / 2, middle_y,
                          colour(LABEL_INK), -1);
    }
    write_lines(ctx, problem, 400, REASON_INK);
    write_centred(ctx, FNT_MENU_SMALL, "Up and Down choose, Enter or a click takes it - ESC goes back",
                  LAYOUT_H - 60, HINT_INK);
    end_page(ctx);
}

int choice_under(ScreenPoint at)
{
    for (int i = 0; i < CHOICE_COUNT; ++i)
        if (CHOICES[i].box.holds(at))
            return i;
    return -1;
}

// The tail of a text that fits a width in a font: a long name scrolls to its end, where
// the typing is.
std::string tail_that_fits(const FONT *font, const std::string &text, int width)
{
    std::string::size_type from = 0;
    while (from < text.size() && text_length(font, text.c_str() + from) > width)
        ++from;
    return text.substr(from);
}

// A field as the player types into it: a light rim around black, the text in white with
// the caret after it. The caret follows the text: the field only ever grows or shrinks at
// its end.
void draw_field(const Context &ctx, const Box &box, const TextField &field)
{
    layout_rectfill(ANCHOR_CENTRE, box.x1, box.y1, box.x2, box.y2, colour(PLATE_RIM));
    layout_rectfill(ANCHOR_CENTRE, box.x1 + 1, box.y1 + 1, box.x2 - 1, box.y2 - 1, makecol(0, 0, 0));
    const FONT *const font = font_of(ctx, FNT_SETTING_LABEL);
    const std::string shown = tail_that_fits(font, field.text + "_", box.x2 - box.x1 - 16);
    const int width = text_length(font, shown.c_str());
    const int text_y = (box.y1 + box.y2 + 1 - text_height(font)) / 2;
    write_layout_text(font, shown.c_str(), ANCHOR_CENTRE, box.x1 + 8 + width / 2, text_y,
                      colour(WHITE), -1);
}

void draw_join_screen(Context &ctx, const TextField &field, const std::string &reason)
{
    begin_page();
    draw_title(ctx, "Join a game");
    write_centred(ctx, FNT_MENU_SMALL, "Type the invite code player 1 gave you, or the host's name or address",
                  FIELD.y1 - 40, HINT_INK);
    draw_field(ctx, FIELD, field);
    // A refused paste is news about the field: it stands where the last attempt's reason
    // does, until the field changes.
    write_lines(ctx, field.note.empty() ? reason : field.note, FIELD.y2 + 20, REASON_INK);
    write_centred(ctx, FNT_MENU_SMALL,
                  "Enter joins - Ctrl+V or the middle button pastes - ESC goes back", LAYOUT_H - 60,
                  HINT_INK);
    end_page(ctx);
}

// The longest code that fits one line of the large type (an invite code without IPv6 has
// 23 characters), and the height of a line of it.
const std::size_t SHORT_CODE_MOST = 30;
const int CODE_LINE_STEP = 42;

// The code in the large type from y, on one line or, with an IPv6 address in it (three
// times as long), on two split at a dash; the y under it.
int write_code(const Context &ctx, const std::string &code, int y)
{
    const std::string::size_type split =
        code.size() > SHORT_CODE_MOST ? code.find('-', code.size() / 2 - 2) : std::string::npos;
    write_centred(ctx, FNT_RESULT_LARGE, code.substr(0, split), y, WHITE);
    y += CODE_LINE_STEP;
    if (split == std::string::npos)
        return y;
    write_centred(ctx, FNT_RESULT_LARGE, code.substr(split + 1), y, WHITE);
    return y + CODE_LINE_STEP;
}

// The reply code's field and what stands above and under it, from y; the y under them.
int draw_reply_field(const Context &ctx, const TextField &reply, const std::string &words, int y)
{
    write_centred(ctx, FNT_MENU_SMALL,
                  "Player 2's game then shows a reply code: type or paste it here, and press Enter",
                  y, HINT_INK);
    const Box box = {FIELD.x1, y + 20, FIELD.x2, y + 20 + FIELD.y2 - FIELD.y1};
    draw_field(ctx, box, reply);
    // A refused paste is news about the field, as on the Join screen.
    return write_lines(ctx, reply.note.empty() ? words : reply.note, box.y2 + 8, REASON_INK);
}

// The invite code and what player 2 does with it, from y; the y under them.
int draw_invite(const Context &ctx, const HostingView &view, const std::string &copy_note, int y)
{
    if (view.code.empty()) {
        write_centred(ctx, FNT_SETTING_LABEL, view.code_coming ? "No invite code yet" : "No invite code",
                      y + 10, LABEL_INK);
        return y + 50;
    }
    const char *const copy_keys = view.reply_wanted ? "Ctrl+C copies it" : "C or Ctrl+C copies it";
    write_centred(ctx, FNT_MENU_SMALL, std::string("Your invite code - ") + copy_keys, y, HINT_INK);
    y = write_code(ctx, view.code, y + 22);
    y = write_lines(ctx, copy_note, y, REASON_INK);
    return write_lines(ctx,
                       "Player 2 chooses Network game, then Join a game, and types or pastes the code "
                       "there; or runs\nrovodoruvo --join " + view.code,
                       y + 2, LABEL_INK);
}

void draw_hosting_screen(Context &ctx, const HostingView &view, const TextField &reply,
                         const std::string &copy_note, const std::string &esc_words)
{
    begin_page();
    write_centred(ctx, FNT_RESULT_LARGE, "Hosting a game", 20, LABEL_INK);
    int y = draw_invite(ctx, view, copy_note, 74);
    if (view.reply_wanted)
        y = draw_reply_field(ctx, reply, view.reply_words, y + 10);
    y = write_lines(ctx, view.findings, y + 10, HINT_INK);
    y = write_lines(ctx, view.route.empty() ? "" : "Route: " + view.route, y + 4, LABEL_INK);
    y = write_lines(ctx, view.news, y + 4, REASON_INK);
    write_centred(ctx, FNT_SETTING_LABEL, view.waiting, y + 10, WHITE);
    const std::string enter =
        view.reply_wanted ? "Enter takes the reply code - Ctrl+V or the middle button pastes - " : "";
    write_centred(ctx, FNT_MENU_SMALL, enter + esc_words, LAYOUT_H - 30, HINT_INK);
    end_page(ctx);
}

// The paste the field waits for, once it has come; whether it changed the text.
bool take_paste(Context &ctx, TextField &field)
{
    if (field.paste_waiting == 0 || !ctx.pasted)
        return false;
    const PasteAnswer answer = ctx.pasted(field.paste_waiting);
    if (answer.state == PASTE_WAITING)
        return false;
    field.paste_waiting = 0;
    if (answer.state == PASTE_TOO_LONG)
        field.refuse_paste();
    return answer.state == PASTE_TEXT && field.paste(answer.text);
}

} // namespace

network_choice network_screen(Context &ctx, const std::string &problem)
{
    begin_screen(ctx);
    int selected = 0;
    ScreenPoint last_pointer = pointer_in_layout(ctx.input);
    for (;;) {
        if (ctx.closing)
            return NETWORK_BACK;
        read_frame_input(ctx);
        const Input &input = ctx.input;
        if (input.pressed(KEY_ESC))
            return NETWORK_BACK;
        const ScreenPoint pointer = pointer_in_layout(input);
        const int under = choice_under(pointer);
        // The pointer takes the choice only when it moves onto one: the keys keep theirs
        // while it rests.
        if (under >= 0 && (pointer.x != last_pointer.x || pointer.y != last_pointer.y))
            selected = under;
        last_pointer = pointer;
        if (input.pressed(KEY_UP))
            selected = (selected + CHOICE_COUNT - 1) % CHOICE_COUNT;
        if (input.pressed(KEY_DOWN))
            selected = (selected + 1) % CHOICE_COUNT;
        if (input.clicked(BUTTON_LEFT) && under >= 0)
            return CHOICES[under].result;
        if (enter_pressed(input))
            return CHOICES[selected].result;
        draw_network_screen(ctx, selected, problem);
    }
}

hosting_end hosting_screen(Context &ctx, TextField &reply, const std::function<HostingView()> &view,
                           const std::function<void(const std::string &)> &take_reply,
                           const std::string &esc_words)
{
    begin_screen(ctx);
    std::string copy_note;
    for (;;) {
        if (ctx.closing)
            return HOSTING_LEFT;
        read_frame_input(ctx);
        const Input &input = ctx.input;
        if (input.pressed(KEY_ESC))
            return HOSTING_LEFT;
        const HostingView now = view();
        if (now.joined)
            return HOSTING_JOINED;
        if (now.reply_wanted) {
            edit_field(ctx, reply);
            if (enter_pressed(input) && !reply.text.empty()) {
                reply.note.clear();
                take_reply(reply.text);
            }
        }
        // Where the field takes letters, C is one of them.
        const bool copy = now.reply_wanted ? input.pressed_with_control(KEY_C) : input.pressed(KEY_C);
        if (copy && !now.code.empty()) {
            const bool copied = ctx.copy_to_clipboard && ctx.copy_to_clipboard(now.code);
            copy_note = copied ? "Copied: paste it into a chat or an e-mail"
                               : "The code could not be copied: type it from the screen";
        }
        draw_hosting_screen(ctx, now, reply, copy_note, esc_words);
    }
}

bool edit_field(Context &ctx, TextField &field)
{
    const Input &input = ctx.input;
    bool edited = false;
    for (int times = input.presses[KEY_BACKSPACE]; times > 0; --times)
        edited = field.erase() || edited;
    edited = field.type(input.typed) || edited;
    if (input.pressed_with_control(KEY_V) && ctx.ask_clipboard)
        field.paste_waiting = ctx.ask_clipboard();
    // X pastes the marked text where the middle button is pressed.
    if (input.clicked(BUTTON_MIDDLE) && ctx.ask_primary)
        field.paste_waiting = ctx.ask_primary();
    return take_paste(ctx, field) || edited;
}

bool join_screen(Context &ctx, TextField &field, const std::string &reason)
{
    begin_screen(ctx);
    for (;;) {
        if (ctx.closing)
            return false;
        read_frame_input(ctx);
        const Input &input = ctx.input;
        if (input.pressed(KEY_ESC))
            return false;
        if (enter_pressed(input) && !field.text.empty())
            return true;
        edit_field(ctx, field);
        draw_join_screen(ctx, field, reason);
    }
}
