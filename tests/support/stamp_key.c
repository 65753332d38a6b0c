/* Presses a key through XTest and prints the wall-clock time, in nanoseconds, at which the
 * X server was sent the press: the moment a player's key goes down, for the tests that
 * time what follows it. Starting a program and opening the display take tens of
 * milliseconds on a loaded machine, so the time is taken only once all that is done.
 * Holds the key for HOLD seconds (0.3 by default), then lets it go.
 * Usage: stamp_key KEYSYM_NAME [HOLD], on $DISPLAY, to the window that has the focus. */
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: stamp_key KEYSYM_NAME [HOLD]\n");
        return 2;
    }
    Display *display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "stamp_key: cannot open display\n");
        return 1;
    }
    const KeySym sym = XStringToKeysym(argv[1]);
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
    if (code == 0) {
        fprintf(stderr, "stamp_key: no key for %s\n", argv[1]);
        return 1;
    }
    const double hold = argc == 3 ? atof(argv[2]) : 0.3;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XSync(display, False);
    printf("%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
    fflush(stdout);
    const struct timespec held = {(time_t)hold, (long)((hold - (time_t)hold) * 1e9)};
    nanosleep(&held, NULL);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
