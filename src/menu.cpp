// The main menu: the picture with its four items, the hover sound, the drawn pointer.
#include "menu.h"

#include "misc.h"
#include "render.h"

const MenuItem MENU_ITEMS[4] = {
    {11, 174, 130, 192, 10, 173, 131, 193, CHOICE_SINGLE},
    {134, 208, 232, 221, 133, 207, 233, 222, CHOICE_BEST_OF_THREE},
    // The best-of-five outline sits on the item's first and last hot columns.
    {266, 164, 365, 179, 266, 163, 365, 180, CHOICE_BEST_OF_FIVE},
    {187, 356, 285, 372, 186, 355, 286, 373, CHOICE_EXIT},
};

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

BITMAP *image(int index)
{
    return static_cast<BITMAP *>(imagedat[index].dat);
}

void draw_outline(const MenuItem &item, int x_s, int y_s)
{
    rect(screen, x_s + item.box_x1, y_s + item.box_y1, x_s + item.box_x2, y_s + item.box_y2,
         makecol(255, 255, 255));
}

void draw_version_line()
{
    // _textmode is Allegro's default text mode, which the game never changes.
    textprintf_right_ex(screen, static_cast<FONT *>(fontdat[FNT_MENU_SMALL].dat), SCREEN_W - 2, 0,
                        makecol(100, 100, 100), _textmode, "Version %s", GAME_VERSION);
}

} // namespace

menu_choice menu()
{
    BITMAP *const picture = image(IMG_MENU);
    BITMAP *const logo = image(IMG_TITLE_LOGO);
    const int col = getpixel(picture, 0, 0);
    bool choice_flag = false;

    for (;;) {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        begin_2d();
        clear_bitmap(screen);
        rectfill(screen, 0, 0, SCREEN_W, SCREEN_H, col);
        const int x_s = centred(SCREEN_W, picture->w);
        const int y_s = centred(SCREEN_H, picture->h);
        draw_sprite_2d(picture, x_s, y_s);
        draw_sprite_2d(logo, SCREEN_W - logo->w, SCREEN_H - logo->h);

        const int pointer_x = mouse_x, pointer_y = mouse_y;
        const MenuItem *const item = menu_item_at(pointer_x - x_s, pointer_y - y_s);
        if (hover_sound_due(item, choice_flag))
            play_effect(SND_HOVER);
        if (item) {
            draw_outline(*item, x_s, y_s);
            // The choice is made in the frame the button is seen; that frame is never shown.
            if (mouse_b & 1) {
                end_2d();
                return item->result;
            }
        }
        draw_version_line();
        draw_pointer(pointer_x, pointer_y);
        end_2d();
        show_frame();
    }
}
