// XTest input and XGetImage reads on a test's own X connection.
#include "x_input.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <stdexcept>

// Plays the mouse and keyboard through XTest and reads the picture back with XGetImage, both on a
// connection owned by the object. The constructor finds the window once, and later moves and reads
// are relative to it. Each input call ends in flush, so the server has handled the event before
// the caller goes on.
XInput::XInput() : display(XOpenDisplay(nullptr)), window(0)
{
    if (!display)
        throw std::runtime_error("cannot open the X display");
    try {
        window = find_game_window(display);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the connection is
        // closed here.
        XCloseDisplay(display);
        throw;
    }
}

XInput::~XInput() { XCloseDisplay(display); }

void XInput::key(KeySym sym, bool down)
{
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), down, CurrentTime);
    flush();
}

void XInput::move(int x, int y)
{
    int root_x = 0, root_y = 0;
    Window child;
    // XTest moves the pointer in root coordinates, so the window position is translated first.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &root_x, &root_y,
                          &child);
    XTestFakeMotionEvent(display, -1, root_x, root_y, CurrentTime);
    flush();
}

void XInput::button(unsigned number, bool down)
{
    XTestFakeButtonEvent(display, number, down, CurrentTime);
    flush();
}

void XInput::flush() { XSync(display, False); }

Rgb XInput::shown(int x, int y) { return shown(x, y, 1, 1)[0]; }

std::vector<Rgb> XInput::shown() { return shown(0, 0, SCREEN_W, SCREEN_H); }

std::vector<Rgb> XInput::shown(int x, int y, int w, int h)
{
    XImage *image = XGetImage(display, window, x, y, w, h, AllPlanes, ZPixmap);
    if (!image)
        throw std::runtime_error("cannot read the game window");
    std::vector<Rgb> pixels;
    pixels.reserve(static_cast<size_t>(w) * h);
    for (int row = 0; row < h; ++row) {
        for (int col = 0; col < w; ++col) {
            // Takes the pixel as 0xRRGGBB: 0xFFF8E4 gives 255, 248, 228.
            const unsigned long p = XGetPixel(image, col, row);
            pixels.push_back(Rgb{static_cast<int>((p >> 16) & 0xff),
                                 static_cast<int>((p >> 8) & 0xff), static_cast<int>(p & 0xff)});
        }
    }
    XDestroyImage(image);
    return pixels;
}

// Looks only at the root window's direct children and tells the game's by its size, so the game's
// screen must be set before this runs. XQueryTree lists children from bottom to top, so of several
// matches the topmost wins.
Window XInput::find_game_window(Display *display)
{
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    Window found = 0;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable &&
            a.width == SCREEN_W && a.height == SCREEN_H)
            found = children[i];
    }
    if (children)
        XFree(children);
    if (!found)
        throw std::runtime_error("the game window is not on the X server");
    return found;
}
