/* Preloaded into the game by the long-play test to count the OpenGL display lists alive
 * and to tell how much memory the game holds from malloc. It wraps glGenLists and
 * glDeleteLists, whether the game calls them directly or through a pointer from
 * glXGetProcAddress, and keeps the set of list names made and not yet deleted. It writes
 * one line to the file named by GL_LIST_COUNTER_FILE after every change of lists, and
 * again at the next frame shown (glXSwapBuffers) after the process gets SIGUSR1:
 *     live N made M deleted D heap H reports R
 * (lists alive, lists ever made, lists deleted that were alive, bytes in use from malloc
 * in every arena, reports written so far), through a temporary file renamed over it, so
 * a reader never sees half a line. */
#define _GNU_SOURCE
#include <GL/gl.h>
#include <GL/glx.h>
#include <dlfcn.h>
#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef GLuint (*gen_lists_fn)(GLsizei);
typedef void (*delete_lists_fn)(GLuint, GLsizei);
typedef __GLXextFuncPtr (*get_proc_fn)(const GLubyte *);
typedef void (*swap_buffers_fn)(Display *, GLXDrawable);

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;

/* The live names: an open-addressing hash set of non-zero names (0 is never a list). */
static GLuint *names;
static size_t capacity, used;
static unsigned long made, deleted, reports;
static volatile sig_atomic_t report_asked;

static size_t slot_of(GLuint name)
{
    size_t i = (name * 2654435761u) & (capacity - 1);
    while (names[i] != 0 && names[i] != name)
        i = (i + 1) & (capacity - 1);
    return i;
}

static void grow(void)
{
    GLuint *old = names;
    size_t old_capacity = capacity, i;

    capacity = capacity ? capacity * 2 : 1024;
    names = calloc(capacity, sizeof *names);
    if (!names)
        abort();
    for (i = 0; i < old_capacity; i++)
        if (old[i] != 0)
            names[slot_of(old[i])] = old[i];
    free(old);
}

static void add_name(GLuint name)
{
    size_t i;

    if ((used + 1) * 2 > capacity)
        grow();
    i = slot_of(name);
    if (names[i] == name)
        return;
    names[i] = name;
    used++;
    made++;
}

/* Removes a name and re-inserts the run after it, so that later lookups still find
 * every name that collided with it. */
static void remove_name(GLuint name)
{
    size_t i, j;

    if (capacity == 0)
        return;
    i = slot_of(name);
    if (names[i] != name)
        return;
    names[i] = 0;
    used--;
    deleted++;
    for (j = (i + 1) & (capacity - 1); names[j] != 0; j = (j + 1) & (capacity - 1)) {
        GLuint moved = names[j];
        names[j] = 0;
        names[slot_of(moved)] = moved;
    }
}

static void report(void)
{
    const char *path = getenv("GL_LIST_COUNTER_FILE");
    struct mallinfo2 heap = mallinfo2();
    char temp[4096];
    FILE *f;

    if (!path || snprintf(temp, sizeof temp, "%s.tmp", path) >= (int)sizeof temp)
        return;
    f = fopen(temp, "w");
    if (!f)
        return;
    fprintf(f, "live %zu made %lu deleted %lu heap %zu reports %lu\n", used, made, deleted,
            heap.uordblks + heap.hblkhd, ++reports);
    if (fclose(f) == 0)
        rename(temp, path);
}

/* malloc is not safe in a signal handler: the handler only asks, and the report is
 * written from the game's own flow at its next frame. */
static void ask_for_report(int signal_number)
{
    (void)signal_number;
    report_asked = 1;
}

__attribute__((constructor)) static void listen_for_requests(void)
{
    struct sigaction action;

    memset(&action, 0, sizeof action);
    action.sa_handler = ask_for_report;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &action, NULL);
}

static void *next_symbol(const char *name)
{
    void *symbol = dlsym(RTLD_NEXT, name);

    if (!symbol) {
        fprintf(stderr, "gl_list_counter: %s not found\n", name);
        abort();
    }
    return symbol;
}

GLuint glGenLists(GLsizei range)
{
    static gen_lists_fn real;
    GLuint first;
    GLsizei i;

    if (!real)
        real = (gen_lists_fn)next_symbol("glGenLists");
    first = real(range);
    if (first == 0)
        return 0;
    pthread_mutex_lock(&lock);
    for (i = 0; i < range; i++)
        add_name(first + (GLuint)i);
    report();
    pthread_mutex_unlock(&lock);
    return first;
}

void glDeleteLists(GLuint list, GLsizei range)
{
    static delete_lists_fn real;
    GLsizei i;

    if (!real)
        real = (delete_lists_fn)next_symbol("glDeleteLists");
    real(list, range);
    pthread_mutex_lock(&lock);
    for (i = 0; i < range; i++)
        remove_name(list + (GLuint)i);
    report();
    pthread_mutex_unlock(&lock);
}

void glXSwapBuffers(Display *display, GLXDrawable drawable)
{
    static swap_buffers_fn real;

    if (!real)
        real = (swap_buffers_fn)next_symbol("glXSwapBuffers");
    real(display, drawable);
    if (!report_asked)
        return;
    report_asked = 0;
    pthread_mutex_lock(&lock);
    report();
    pthread_mutex_unlock(&lock);
}

/* A pointer asked for by name must lead here too, or those calls would go uncounted. */
static __GLXextFuncPtr wrapped(const GLubyte *name)
{
    if (strcmp((const char *)name, "glGenLists") == 0)
        return (__GLXextFuncPtr)glGenLists;
    if (strcmp((const char *)name, "glDeleteLists") == 0)
        return (__GLXextFuncPtr)glDeleteLists;
    return NULL;
}

__GLXextFuncPtr glXGetProcAddress(const GLubyte *name)
{
    static get_proc_fn real;
    __GLXextFuncPtr ours = wrapped(name);

    if (ours)
        return ours;
    if (!real)
        real = (get_proc_fn)next_symbol("glXGetProcAddress");
    return real(name);
}

__GLXextFuncPtr glXGetProcAddressARB(const GLubyte *name)
{
    static get_proc_fn real;
    __GLXextFuncPtr ours = wrapped(name);

    if (ours)
        return ours;
    if (!real)
        real = (get_proc_fn)next_symbol("glXGetProcAddressARB");
    return real(name);
}
