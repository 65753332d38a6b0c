/* Preloaded into the game by end-to-end tests to fix every random choice of a run:
 * rand() returns the numbers listed in FIXED_RAND (comma-separated, 0..32767) in
 * order, then a fixed pseudo-random sequence of its own, whatever srand was told.
 * With FIXED_RAND_CYCLE set the list starts over instead, for runs of many games. */
#include <stdlib.h>

static const char *listed, *next_listed;
static int started, cycle;
static unsigned int state = 12345u;

static int listed_number(int *number)
{
    char *end;
    long value;

    if (!next_listed || !*next_listed)
        return 0;
    value = strtol(next_listed, &end, 10);
    if (end == next_listed)
        return 0;
    next_listed = *end == ',' ? end + 1 : end;
    *number = (int)value;
    return 1;
}

int rand(void)
{
    int number;

    if (!started) {
        listed = next_listed = getenv("FIXED_RAND");
        cycle = getenv("FIXED_RAND_CYCLE") != NULL;
        started = 1;
    }
    if (listed_number(&number))
        return number;
    if (cycle) {
        next_listed = listed;
        if (listed_number(&number))
            return number;
    }
    state = state * 1103515245u + 12345u;
    return (int)((state >> 16) & 0x7fffu);
}
