// The window on the desktop: RandR's monitors, the window manager's full-screen state,
// and the pointer.
#include "display.h"

#include "globals.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <xalleg.h>
#include <allegro/platform/aintunix.h>

#include <cstring>

namespace {

// RandR 1.5 lists monitors as the desktop sees them (a monitor may span several
// outputs, or be one part of a large one); older servers list none.
std::vector<Monitor> randr_monitors(Display *display)
{
    std::vector<Monitor> monitors;
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XRRQueryExtension(display, &event_base, &error_base) ||
        !XRRQueryVersion(display, &major, &minor) || major * 100 + minor < 105)
        return monitors;
    int count = 0;
    XRRMonitorInfo *const info = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
    if (!info)
        return monitors;
    for (int i = 0; i < count; ++i)
        if (info[i].width > 0 && info[i].height > 0)
            monitors.push_back({info[i].x, info[i].y, info[i].width, info[i].height,
                                info[i].primary != 0});
    XRRFreeMonitors(info);
    return monitors;
}

} // namespace

Monitor game_monitor()
{
    XLOCK();
    Display *const display = _xwin.display;
    const std::vector<Monitor> monitors = randr_monitors(display);
    const int screen = DefaultScreen(display);
    const Monitor chosen =
        full_screen_monitor(monitors, DisplayWidth(display, screen), DisplayHeight(display, screen));
    XUNLOCK();
    return chosen;
}

void cover_monitor(const Monitor &monitor)
{
    XLOCK();
    Display *const display = _xwin.display;
    const Window window = _xwin.window;
    XMoveWindow(display, window, monitor.x, monitor.y);
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom full_screen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    // The window is already mapped, so the state is asked of the window manager through
    // the root window; an unmanaged window ignores it.
    XEvent request = {};
    request.xclient.type = ClientMessage;
    request.xclient.window = window;
    request.xclient.message_type = state;
    request.xclient.format = 32;
    request.xclient.data.l[0] = 1;   // add the state
    request.xclient.data.l[1] = static_cast<long>(full_screen);
    request.xclient.data.l[3] = 1;   // asked by an application
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XFlush(display);
    XUNLOCK();
}

void follow_desktop_pointer()
{
    XLOCK();
    Window root, child;
    int root_x, root_y, x = -1, y = -1;
    unsigned int buttons;
    const bool on_screen = XQueryPointer(_xwin.display, _xwin.window, &root, &child, &root_x,
                                         &root_y, &x, &y, &buttons);
    XUNLOCK();
    if (on_screen && x >= 0 && y >= 0 && x < SCREEN_W && y < SCREEN_H)
        position_mouse(x, y);
    // While it is set, Allegro reads motions as steps and warps the desktop's pointer;
    // cleared, it takes each motion's own position.
    XLOCK();
    _xwin.mouse_warped = 0;
    XUNLOCK();
}

void set_caption(const char *caption)
{
    // Kept for a graphics mode opened later, as Allegro keeps it.
    set_window_title(caption);
    XLOCK();
    Display *const display = _xwin.display;
    XStoreName(display, _xwin.window, caption);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    XChangeProperty(display, _xwin.window, XInternAtom(display, "_NET_WM_NAME", False), utf8, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char *>(caption),
                    static_cast<int>(std::strlen(caption)));
    XFlush(display);
    XUNLOCK();
}
