// The program's reading of the keyboard and the mouse, once per frame. Allegro's own
// threads see every key and button as it goes down, however short the press; a reading
// takes what is held now and what went down since the reading before.
#pragma once

#include "input.h"

// Starts watching; after install_keyboard and install_mouse.
void watch_keyboard_and_mouse();

// One reading.
Input read_keyboard_and_mouse();
