// Rovodoruvo: a two-player artillery duel in 3D.
#include "globals.h"
#include "game.h"
#include "options.h"

#include <cstdio>

int main(int argc, char *argv[])
{
    const LaunchOptions options = parse_options(argc, argv);
    switch (options.mode) {
    case LAUNCH_HELP:
        fputs(USAGE, stdout);
        return 0;
    case LAUNCH_BAD:
        // Without a problem text only the usage goes to stderr; the exit code is 2 either way.
        if (!options.problem.empty())
            fprintf(stderr, "rovodoruvo: %s\n", options.problem.c_str());
        fputs(USAGE, stderr);
        return 2;
    // Hosting and joining land here too.
    default:
        return run_game(options);
    }
}
// Allegro needs this after main to start the program on some platforms.
END_OF_MAIN()
