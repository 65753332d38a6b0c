// The game's window on the desktop: the monitor that full screen covers, the window
// manager's full-screen state, and Allegro's pointer kept where the desktop's pointer is.
#pragma once

#include "layout.h"

// The X display's monitor for full screen, asked of RandR. Allegro must be up.
Monitor game_monitor();

// Moves the open window onto the monitor and asks the window manager to show it full
// screen: no decorations, above the desktop's panels. Without a window manager the
// window, as large as the monitor and placed on it, covers it all the same.
void cover_monitor(const Monitor &monitor);

// Allegro takes the first pointer motion after its window appears for a step from where
// it last put its own pointer, and warps the desktop's pointer to match: a player sees it
// jump. From here on Allegro's pointer starts where the desktop's is and follows it.
void follow_desktop_pointer();

// Names the open window on the desktop's task bars and title bars. Allegro's own
// set_window_title names a window that AllegroGL's is not, once the graphics mode is up.
void set_caption(const char *caption);
