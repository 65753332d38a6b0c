// The main menu's items and the pointer logic of one menu frame, apart from drawing.
#pragma once

#include "globals.h"

// One item of the menu picture, in pixels from the picture's top-left corner, both
// ends included.
struct MenuItem {
    int hot_x1, hot_y1, hot_x2, hot_y2;   // the pointer is on the item inside this box
    int box_x1, box_y1, box_x2, box_y2;   // the white outline drawn while it is
    menu_choice result;
};

// In the order they are tested: single game, best of three, best of five, exit.
extern const MenuItem MENU_ITEMS[4];

// The first item whose hot area holds picture position (x, y), or null.
const MenuItem *menu_item_at(int x, int y);

// Where something size pixels long starts when centred in screen_size pixels; both
// halves are truncated, as the picture has always been placed.
int centred(int screen_size, int size);

// The hover sound plays once each time the pointer comes onto the items from outside.
// Given the item under the pointer this frame, tells whether to play it now and keeps
// choice_flag (true while the present stay has had its sound).
bool hover_sound_due(const MenuItem *item, bool &choice_flag);
