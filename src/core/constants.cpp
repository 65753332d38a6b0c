// The random source of the game and the angle conversion.
#include "constants.h"

#include <cstdlib>

int c_library_rand()
{
    // glibc's rand() reaches 2147483647; the game's numbers are 0..32767.
    return rand() % 32768;
}

float deg_to_rad(float deg)
{
    // Done in double and rounded once, so that 180 degrees gives PI itself.
    return static_cast<float>(deg / 360.0 * (2.0 * static_cast<double>(PI)));
}
