// Whether a flip waits for the display's refresh (swap control through GLX).
#pragma once

#include <string>

// Asks the OpenGL driver to let each flip wait for `interval` refreshes of the display
// (1: flip at the display's rate; 0: never wait), through GLX_EXT_swap_control,
// GLX_MESA_swap_control or GLX_SGI_swap_control, the first of them offered for the
// window's screen that takes the request. Returns that extension's name, or null when
// none is offered (a virtual X server offers none) or none took it. Needs the graphics
// mode open.
const char *set_swap_interval(int interval);

// The swap-control extensions GLX offers for the window's screen, space-separated.
std::string swap_control_extensions();
