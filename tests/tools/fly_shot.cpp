// How a shot ends, flown by the game's own flight (fly_shot in shot.h): prints "hit" when
// it destroys the target cannon, "wall" when the wall stops it, "ground" when it comes
// down anywhere else.
//   fly_shot FROM_X FROM_Z TARGET_X TARGET_Z POWER ELEVATION TURN WALL_HEIGHT
// Exit status 0 with the outcome, 2 on arguments that are not eight numbers.
#include "shot.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

bool number(const char *text, float &value)
{
    char *end = nullptr;
    errno = 0;
    value = std::strtof(text, &end);
    return end != text && *end == '\0' && errno == 0 && std::isfinite(value);
}

} // namespace

int main(int argc, char **argv)
{
    float v[8];
    bool numbers = argc == 9;
    for (int i = 0; numbers && i < 8; ++i)
        numbers = number(argv[i + 1], v[i]);
    if (!numbers) {
        std::fprintf(stderr, "usage: fly_shot FROM_X FROM_Z TARGET_X TARGET_Z POWER ELEVATION TURN WALL_HEIGHT\n");
        return 2;
    }
    const ShotTarget target = {v[2], v[3], v[7]};
    const ShotEnd end = fly_shot(v[0], v[1], {v[4], v[5], v[6]}, target, 1);
    // A miss ends where the shot stopped: the wall when that last point is in the wall's box.
    const char *outcome = end.result == 1                                    ? "hit"
                          : shot_hit({end.x, end.y, end.z}, target, 0) == 2 ? "wall"
                                                                            : "ground";
    std::printf("%s\n", outcome);
    return 0;
}
