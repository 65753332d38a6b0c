// Real player input for GL tests, sent to the X server through XTest, and the game
// window's picture read back as the server shows it to the player.
#pragma once

#include "gl_window.h"

#include <X11/Xlib.h>

#include <vector>

// A connection of its own to the X server. It shares nothing with Allegro's connection,
// so a second thread may play the player while the game's loop runs; one thread at a time
// uses a given XInput. Every call is sent and taken by the server before it returns.
class XInput {
public:
    Display *display;
    Window window;   // the game's window

    // Opens the connection and finds the game's window; throws when either is missing.
    XInput();
    ~XInput();
    XInput(const XInput &) = delete;
    XInput &operator=(const XInput &) = delete;

    // Presses or releases the key of an X keysym (XK_space, XK_Left...).
    void key(KeySym sym, bool down);

    // Moves the X pointer to window position (x, y), y from the top.
    void move(int x, int y);

    // Presses or releases a pointer button: 1 left, 2 middle, 3 right.
    void button(unsigned number, bool down);

    // Waits until the server has taken everything sent so far.
    void flush();

    // The window's pixel at (x, y) as the X server shows it, not as OpenGL holds it.
    Rgb shown(int x, int y);

    // The whole window as the X server shows it, row after row from the top.
    std::vector<Rgb> shown();

    // A w x h area of the window from (x, y), row after row.
    std::vector<Rgb> shown(int x, int y, int w, int h);

    // The game's window: the mapped top-level window of the screen's size.
    static Window find_game_window(Display *display);
};
