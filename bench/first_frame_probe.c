/* Preloaded into the real game by the benchmark to time its start-up. The game shows
 * its first frame, the main menu's, with allegro_gl_flip; this wraps that call, and when
 * the first flip has returned it writes the monotonic clock (nanoseconds) to the file
 * named by FIRST_FRAME_FILE and ends the process at once. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

void allegro_gl_flip(void)
{
    void (*real_flip)(void) = (void (*)(void))dlsym(RTLD_NEXT, "allegro_gl_flip");
    struct timespec now;
    const char *path = getenv("FIRST_FRAME_FILE");
    FILE *out;

    if (real_flip)
        real_flip();
    clock_gettime(CLOCK_MONOTONIC, &now);
    out = path ? fopen(path, "w") : NULL;
    if (out) {
        fprintf(out, "%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
        fclose(out);
    }
    /* The benchmark has what it came for; the game's own shutdown would wait for a
     * goodbye box. */
    _exit(real_flip ? 0 : 2);
}
