/* Preloaded into the game by the computer-opponent test, so that no move of an aiming
 * panel's numbers can slip between two screen grabs. It wraps allegro_gl_flip: before
 * each frame is shown it reads, in the bottom-left corner where the panel sits, the pixel
 * whose colour tells whose panel it is (blue player 1, red player 2), one pixel of the
 * power field (black on every panel), and the three number fields. Whenever whose panel
 * is shown or what its number fields show changes, it appends a line to the file named
 * by PANEL_WATCH_FILE:
 *     OWNER CHECKSUM
 * OWNER 1, 2 or 0 for no panel; CHECKSUM of the number fields' pixels (0 without a panel).
 * PANEL_WATCH_H is the panel's height in pixels. */
#define _GNU_SOURCE
#include <GL/gl.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

/* The number fields, in panel pixels from the panel's top-left corner: three fields, 50
 * wide, from the power field's top to the turn field's bottom. */
enum { FIELDS_X = 78, FIELDS_TOP = 38, FIELDS_W = 50, FIELDS_H = 98 };

static int last_owner = -1;
static unsigned long last_sum;

/* A panel row counted from the panel's top, as OpenGL counts window rows: from the bottom. */
static int gl_row(int panel_h, int row)
{
    return panel_h - 1 - row;
}

static int owner_of_frame(int panel_h)
{
    unsigned char field[3], corner[3];
    glReadPixels(126, gl_row(panel_h, 64), 1, 1, GL_RGB, GL_UNSIGNED_BYTE, field);
    if (field[0] || field[1] || field[2])
        return 0;
    glReadPixels(10, gl_row(panel_h, 4), 1, 1, GL_RGB, GL_UNSIGNED_BYTE, corner);
    if (corner[2] - corner[0] > 40)
        return 1;
    if (corner[0] - corner[2] > 40)
        return 2;
    return 0;
}

static unsigned long fields_sum(int panel_h)
{
    static unsigned char pixels[FIELDS_W * FIELDS_H * 4];
    unsigned long sum = 2166136261u;
    size_t i;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(FIELDS_X, gl_row(panel_h, FIELDS_TOP + FIELDS_H - 1), FIELDS_W, FIELDS_H, GL_RGB,
                 GL_UNSIGNED_BYTE, pixels);
    for (i = 0; i < (size_t)FIELDS_W * FIELDS_H * 3; ++i)
        sum = (sum ^ pixels[i]) * 16777619u & 0xffffffffu;
    return sum;
}

void allegro_gl_flip(void)
{
    static void (*real)(void);
    const int panel_h = atoi(getenv("PANEL_WATCH_H"));
    int owner;
    unsigned long sum;
    if (!real) {
        real = (void (*)(void))dlsym(RTLD_NEXT, "allegro_gl_flip");
        if (!real) {
            fprintf(stderr, "panel_watch: allegro_gl_flip not found\n");
            abort();
        }
    }
    owner = owner_of_frame(panel_h);
    sum = owner ? fields_sum(panel_h) : 0;
    if (owner != last_owner || sum != last_sum) {
        FILE *out = fopen(getenv("PANEL_WATCH_FILE"), "a");
        if (out) {
            fprintf(out, "%d %lu\n", owner, sum);
            fclose(out);
        }
        last_owner = owner;
        last_sum = sum;
    }
    real();
}
