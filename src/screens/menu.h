// The main menu's items and the pointer logic of one menu frame, apart from drawing.
#pragma once

#include "globals.h"
#include "layout.h"

// One item of the menu picture, in pixels from the picture's top-left corner, both
// ends included.
struct MenuItem {
    int hot_x1, hot_y1, hot_x2, hot_y2;   // the pointer is on the item inside this box
    int box_x1, box_y1, box_x2, box_y2;   // the white outline drawn while it is
    menu_choice result;
};

// In the order they are tested: single game, best of three, best of five, exit, who
// plays player 2, and the network game.
extern const MenuItem MENU_ITEMS[6];
const int PLAYER2_ITEM = 4;   // MENU_ITEMS' index of who plays player 2
const int NETWORK_ITEM = 5;   // MENU_ITEMS' index of the network game

// The words on the fifth item for each choice.
const char *player2_label_text(player2_choice choice);

// The choice after this one, as a click on the fifth item moves it: a person, the
// computer (easy), the computer (hard), and round again.
player2_choice next_player2_choice(player2_choice choice);

// The first item whose hot area holds picture position (x, y), or null.
const MenuItem *menu_item_at(int x, int y);

// Where something size pixels long starts when centred in screen_size pixels; both
// halves are truncated, as the picture has always been placed.
int centred(int screen_size, int size);

// The hover sound plays once each time the pointer comes onto the items from outside.
// Given the item under the pointer this frame, tells whether to play it now and keeps
// choice_flag (true while the present stay has had its sound).
bool hover_sound_due(const MenuItem *item, bool &choice_flag);

// The menu's pictures and where they stand, made ready on the first visit: copies
// of the datafile's pictures kept by the graphics driver, so no frame uploads them again.
struct MenuPictures {
    BITMAP *picture = nullptr;   // the menu picture with the six items on it
    BITMAP *logo = nullptr;      // fills the bottom-right corner
    BITMAP *version = nullptr;   // the version line, written once
    BITMAP *controls_hint = nullptr;   // "F1: controls", bottom-left, written once
    BITMAP *player2_words = nullptr;   // the fifth item's words, written when they change
    BITMAP *player2_label = nullptr;   // the same as the driver keeps it, drawn each frame
    int col = 0;                 // the background: the menu picture's pixel at (0, 0)
    int x_s = 0, y_s = 0;        // the menu picture's top-left corner on screen, screen pixels
};

MenuPictures open_menu_pictures(const Context &ctx);
// Releases what open_menu_pictures made.
void close_menu_pictures(MenuPictures &pictures);

// The item under screen point (x, y), or null.
const MenuItem *menu_item_under(const MenuPictures &pictures, int x, int y);

// The pixels of the layout that the status line may take in the top-left corner: up to a
// gap before the version line, wherever the screen's size puts that line.
int status_line_room(const MenuPictures &pictures);

// One menu frame, flip included, with the pointer at (pointer_x, pointer_y) and the
// outline of the item under it (none when item is null). The frame in which an item is
// chosen stops after the outline and is never shown.
// A status line, when given, stands in the top-left corner; no wider than
// status_line_room, it keeps clear of the version line.
void draw_menu_frame(Context &ctx, const MenuPictures &pictures, const MenuItem *item, bool chosen,
                     int pointer_x, int pointer_y, BITMAP *status = nullptr);
