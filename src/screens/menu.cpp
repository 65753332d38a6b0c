// The main menu: the picture with its six items, the hover sound, the drawn pointer.
#include "menu.h"

#include "misc.h"
#include "notice.h"
#include "render.h"
#include "settings.h"

#include <cstdio>

const MenuItem MENU_ITEMS[6] = {
    {11, 174, 130, 192, 10, 173, 131, 193, CHOICE_SINGLE},
    {134, 208, 232, 221, 133, 207, 233, 222, CHOICE_BEST_OF_THREE},
    // The best-of-five outline sits on the item's first and last hot columns.
    {266, 164, 365, 179, 266, 163, 365, 180, CHOICE_BEST_OF_FIVE},
    {187, 356, 285, 372, 186, 355, 286, 373, CHOICE_EXIT},
    {150, 330, 321, 346, 149, 329, 322, 347, CHOICE_PLAYER2},
    {256, 202, 375, 220, 255, 201, 376, 221, CHOICE_NETWORK},
};

namespace {

const char *const PLAYER2_LABEL_TEXTS[PLAYER2_CHOICES] = {
    "Player 2: Human", "Player 2: Computer (easy)", "Player 2: Computer (hard)"};

} // namespace

const char *player2_label_text(player2_choice choice)
{
    return PLAYER2_LABEL_TEXTS[choice];
}

player2_choice next_player2_choice(player2_choice choice)
{
    return static_cast<player2_choice>((choice + 1) % PLAYER2_CHOICES);
}

const MenuItem *menu_item_at(int x, int y)
{
    for (const MenuItem &item : MENU_ITEMS)
        if (x >= item.hot_x1 && x <= item.hot_x2 && y >= item.hot_y1 && y <= item.hot_y2)
            return &item;
    return nullptr;
}

int centred(int screen_size, int size)
{
    return screen_size / 2 - size / 2;
}

bool hover_sound_due(const MenuItem *item, bool &choice_flag)
{
    if (!item) {
        choice_flag = false;
        return false;
    }
    if (choice_flag)
        return false;
    choice_flag = true;
    return true;
}

namespace {

// Where the menu picture's top-left corner stands in the 800 x 600 layout: in the middle.
ScreenPoint picture_place(const BITMAP *picture)
{
    return {centred(LAYOUT_W, picture->w), centred(LAYOUT_H, picture->h)};
}

void draw_outline(const MenuItem &item, const BITMAP *picture)
{
    const ScreenPoint at = picture_place(picture);
    layout_rect(ANCHOR_CENTRE, at.x + item.box_x1, at.y + item.box_y1, at.x + item.box_x2,
                at.y + item.box_y2, makecol(255, 255, 255));
}

// The version line and the controls hint never change, and text written on the OpenGL
// screen costs a drawing call per row of every glyph; so each is written once into a
// bitmap of its own, which each frame draws as one sprite, pixel for pixel the same.
BITMAP *write_small_line(const Context &ctx, const char *text)
{
    const FONT *small = font_of(ctx, FNT_MENU_SMALL);
    BITMAP *const line = create_bitmap(text_length(small, text), text_height(small));
    clear_to_color(line, bitmap_mask_color(line));
    // _textmode is Allegro's default text mode, which the game never changes.
    textout_ex(line, small, text, 0, 0, makecol(100, 100, 100), _textmode);
    return line;
}

// A copy of a picture that seldom changes, kept as a texture by the graphics driver:
// drawn as a sprite it shows the same pixels, without the upload that a picture in memory
// costs on every frame. Where the driver cannot make one, the picture itself.
BITMAP *kept_by_driver(BITMAP *picture)
{
    // Making the copy switches texturing off and binds textures of its own; the game's
    // 3D state is put back afterwards.
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT);
    BITMAP *const copy = create_video_bitmap(picture->w, picture->h);
    if (copy)
        blit(picture, copy, 0, 0, 0, 0, picture->w, picture->h);
    glPopAttrib();
    return copy ? copy : picture;
}

// A small line as the driver keeps it; the written one goes once it has been copied.
BITMAP *kept_small_line(const Context &ctx, const char *text)
{
    BITMAP *const line = write_small_line(ctx, text);
    BITMAP *const kept = kept_by_driver(line);
    if (kept != line)
        destroy_bitmap(line);
    return kept;
}

// A bitmap for the fifth item's words, as large as the face of its plate: the hot area
// less the plate's one-pixel rim.
BITMAP *player2_words_bitmap()
{
    const MenuItem &item = MENU_ITEMS[PLAYER2_ITEM];
    return create_bitmap(item.hot_x2 - item.hot_x1 - 1, item.hot_y2 - item.hot_y1 - 1);
}

// Right-aligned to two pixels from the screen's right edge, on the top row.
int version_line_x(const BITMAP *line)
{
    return LAYOUT_W - 2 - line->w;
}

void draw_version_line(BITMAP *line)
{
    draw_layout_sprite(line, ANCHOR_TOP_RIGHT, version_line_x(line), 0);
}

// The status line starts two pixels in from the top-left corner, and ends at least this
// many layout pixels before the version line, so that the two never read as one.
const int STATUS_LINE_X = 2;
const int STATUS_LINE_GAP = 8;

// Writes the fifth item's words for a choice, centred on the face of its plate.
void write_player2_label(const Context &ctx, MenuPictures &pictures, player2_choice choice)
{
    BITMAP *const words = pictures.player2_words;
    const FONT *const label = font_of(ctx, FNT_SETTING_LABEL);
    clear_to_color(words, bitmap_mask_color(words));
    // In the ink of the labels painted into the menu picture, on no cell of its own: the
    // plate shows between the letters.
    textout_centre_ex(words, label, player2_label_text(choice), words->w / 2,
                      (words->h - text_height(label)) / 2, makecol(255, 248, 228), -1);
    if (pictures.player2_label == words)
        return;
    // Drawing into the driver's copy binds textures of its own, like making it.
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT);
    blit(words, pictures.player2_label, 0, 0, 0, 0, words->w, words->h);
    glPopAttrib();
}

} // namespace

MenuPictures open_menu_pictures(const Context &ctx)
{
    BITMAP *const picture = image_of(ctx, IMG_MENU);
    BITMAP *const logo = image_of(ctx, IMG_TITLE_LOGO);
    MenuPictures pictures;
    pictures.col = getpixel(picture, 0, 0);
    const ScreenPoint place = picture_place(picture);
    const ScreenPoint corner = to_screen(current_layout(), ANCHOR_CENTRE, place.x, place.y);
    pictures.x_s = corner.x;
    pictures.y_s = corner.y;
    pictures.picture = kept_by_driver(picture);
    pictures.logo = kept_by_driver(logo);
    char version[32];
    snprintf(version, sizeof version, "Version %s", GAME_VERSION);
    pictures.version = kept_small_line(ctx, version);
    pictures.controls_hint = kept_small_line(ctx, "F1: controls");
    pictures.player2_words = pictures.player2_label = player2_words_bitmap();
    write_player2_label(ctx, pictures, PLAYER2_PERSON);
    pictures.player2_label = kept_by_driver(pictures.player2_words);
    return pictures;
}

void close_menu_pictures(MenuPictures &pictures)
{
    // The datafile's own pictures stay with the datafile; the copies are the menu's.
    if (is_video_bitmap(pictures.picture))
        destroy_bitmap(pictures.picture);
    if (is_video_bitmap(pictures.logo))
        destroy_bitmap(pictures.logo);
    destroy_bitmap(pictures.version);
    destroy_bitmap(pictures.controls_hint);
    if (pictures.player2_label != pictures.player2_words)
        destroy_bitmap(pictures.player2_label);
    destroy_bitmap(pictures.player2_words);
    pictures = MenuPictures();
}

int status_line_room(const MenuPictures &pictures)
{
    return layout_gap(current_layout(), ANCHOR_TOP_LEFT, STATUS_LINE_X, ANCHOR_TOP_RIGHT,
                      version_line_x(pictures.version)) -
           STATUS_LINE_GAP;
}

void draw_menu_frame(Context &ctx, const MenuPictures &pictures, const MenuItem *item, bool chosen,
                     int pointer_x, int pointer_y, BITMAP *status)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    begin_2d();
    clear_bitmap(screen);
    rectfill(screen, 0, 0, SCREEN_W, SCREEN_H, pictures.col);
    draw_sprite_2d(pictures.picture, pictures.x_s, pictures.y_s);
    const BITMAP *const logo = pictures.logo;
    draw_layout_sprite(pictures.logo, ANCHOR_BOTTOM_RIGHT, LAYOUT_W - logo->w, LAYOUT_H - logo->h);
    const MenuItem &player2 = MENU_ITEMS[PLAYER2_ITEM];
    const ScreenPoint place = picture_place(pictures.picture);
    draw_layout_sprite(pictures.player2_label, ANCHOR_CENTRE, place.x + player2.hot_x1 + 1,
                       place.y + player2.hot_y1 + 1);
    if (item)
        draw_outline(*item, pictures.picture);
    if (chosen) {
        end_2d();
        return;
    }
    draw_version_line(pictures.version);
    // The bottom-left corner, two pixels in, as the version line stands in the top-right.
    draw_layout_sprite(pictures.controls_hint, ANCHOR_BOTTOM_LEFT, 2,
                       LAYOUT_H - 2 - pictures.controls_hint->h);
    if (status)
        draw_layout_sprite(status, ANCHOR_TOP_LEFT, STATUS_LINE_X, 0);
    draw_pointer(pointer_x, pointer_y);
    end_2d();
    show_frame(ctx);
}

const MenuItem *menu_item_under(const MenuPictures &pictures, int x, int y)
{
    const ScreenPoint at = to_layout(current_layout(), ANCHOR_CENTRE, x, y);
    const ScreenPoint place = picture_place(pictures.picture);
    return menu_item_at(at.x - place.x, at.y - place.y);
}

namespace {

// Made on the first visit to the menu and kept for the whole game: the driver's copies
// cost an upload each, and some of what they take is not given back when they go.
MenuPictures kept_pictures;

} // namespace

void release_menu_pictures()
{
    if (kept_pictures.picture)
        close_menu_pictures(kept_pictures);
}

menu_choice menu(Context &ctx, player2_choice &player2, const std::function<std::string()> &status_line)
{
    if (!kept_pictures.picture)
        kept_pictures = open_menu_pictures(ctx);
    MenuPictures &pictures = kept_pictures;
    write_player2_label(ctx, pictures, player2);
    bool choice_flag = false;
    TextLine status;
    // A press belongs to the screen it was made on: a button still held as the menu opens
    // (the click that ended a result screen) chooses nothing, wherever it is.
    begin_screen(ctx);

    for (;;) {
        // The window's close button leaves the game as Exit does.
        if (ctx.closing)
            return CHOICE_EXIT;
        read_frame_input(ctx);
        const Input &input = ctx.input;
        const MenuItem *const item = menu_item_under(pictures, input.mouse_x, input.mouse_y);
        if (hover_sound_due(item, choice_flag))
            play_effect(ctx, SND_HOVER);
        const bool clicked = input.clicked(BUTTON_LEFT);
        const bool on_player2 = item && item->result == CHOICE_PLAYER2;
        if (clicked && on_player2) {
            player2 = next_player2_choice(player2);
            write_player2_label(ctx, pictures, player2);
        }
        // The choice is made in the frame the press is seen; that frame is never shown.
        const bool chosen = item && !on_player2 && clicked;
        draw_menu_frame(ctx, pictures, item, chosen, input.mouse_x, input.mouse_y,
                        status_line ? status.show(ctx, status_line(), status_line_room(pictures)) : nullptr);
        if (chosen)
            return item->result;
    }
}
