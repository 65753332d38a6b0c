// Swap control: on a desktop the frame loops never sleep, so without it they would draw
// frames no display can show and keep a processor core busy doing so.
// Kept apart from the Allegro units: GLX brings in Xlib, whose names clash with theirs.
#include "swap_control.h"

#include <GL/glx.h>

#include <sstream>

namespace {

const char *const SWAP_CONTROL[] = {"GLX_EXT_swap_control", "GLX_MESA_swap_control",
                                    "GLX_SGI_swap_control"};

typedef void (*SwapIntervalEXT)(Display *, GLXDrawable, int);
typedef int (*SwapIntervalMESA)(unsigned int);
typedef int (*SwapIntervalSGI)(int);

// The extensions GLX offers on the screen of the current context. The client library
// alone names more than the server and driver can honour, so this asks for both.
std::string offered_extensions(Display *display)
{
    int screen = DefaultScreen(display);
    glXQueryContext(display, glXGetCurrentContext(), GLX_SCREEN, &screen);
    const char *extensions = glXQueryExtensionsString(display, screen);
    return extensions ? extensions : "";
}

bool offers(const std::string &extensions, const char *name)
{
    std::istringstream words(extensions);
    std::string word;
    while (words >> word)
        if (word == name)
            return true;
    return false;
}

void *function_named(const char *name)
{
    return reinterpret_cast<void *>(glXGetProcAddressARB(reinterpret_cast<const GLubyte *>(name)));
}

bool ask_for_interval(const std::string &extension, Display *display, int interval)
{
    if (extension == "GLX_EXT_swap_control") {
        const auto swap_interval = reinterpret_cast<SwapIntervalEXT>(function_named("glXSwapIntervalEXT"));
        const GLXDrawable drawable = glXGetCurrentDrawable();
        if (!swap_interval || !drawable)
            return false;
        swap_interval(display, drawable, interval);
        return true;
    }
    if (extension == "GLX_MESA_swap_control") {
        const auto swap_interval = reinterpret_cast<SwapIntervalMESA>(function_named("glXSwapIntervalMESA"));
        return swap_interval && interval >= 0 && swap_interval(static_cast<unsigned int>(interval)) == 0;
    }
    // GLX_SGI_swap_control cannot turn the wait off: 0 is refused.
    const auto swap_interval = reinterpret_cast<SwapIntervalSGI>(function_named("glXSwapIntervalSGI"));
    return swap_interval && swap_interval(interval) == 0;
}

} // namespace

std::string swap_control_extensions()
{
    Display *const display = glXGetCurrentDisplay();
    if (!display)
        return "";
    const std::string extensions = offered_extensions(display);
    std::string found;
    for (const char *name : SWAP_CONTROL)
        if (offers(extensions, name))
            found += (found.empty() ? "" : " ") + std::string(name);
    return found;
}

const char *set_swap_interval(int interval)
{
    Display *const display = glXGetCurrentDisplay();
    if (!display)
        return nullptr;
    const std::string extensions = offered_extensions(display);
    for (const char *name : SWAP_CONTROL)
        if (offers(extensions, name) && ask_for_interval(name, display, interval))
            return name;
    return nullptr;
}
