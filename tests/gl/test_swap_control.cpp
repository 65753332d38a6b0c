// Swap control on a virtual X server: the client library names the swap-control
// extensions, but the server behind the window offers none, so the game must find none
// and ask for nothing.
// GoogleTest first: the X11 headers that come with AllegroGL define None as a macro.
#include <gtest/gtest.h>

#include "swap_control.h"

#include "gl_window.h"

#include <GL/glx.h>

#include <string>

TEST(SwapControl, OnlyWhatTheWindowsScreenOffersCountsAndXvfbOffersNone)
{
    open_test_window();
    Display *const display = glXGetCurrentDisplay();
    ASSERT_NE(display, nullptr);

    // What makes the case worth testing: asked alone, the client library claims all three.
    const std::string client = glXGetClientString(display, GLX_EXTENSIONS);
    for (const char *name : {"GLX_EXT_swap_control", "GLX_MESA_swap_control", "GLX_SGI_swap_control"})
        EXPECT_NE(client.find(name), std::string::npos) << name << " not in " << client;

    const std::string offered = glXQueryExtensionsString(display, DefaultScreen(display));
    EXPECT_EQ(offered.find("swap_control"), std::string::npos) << offered;
    EXPECT_EQ(swap_control_extensions(), "");
    EXPECT_EQ(set_swap_interval(1), nullptr);
    EXPECT_EQ(set_swap_interval(0), nullptr);
}
