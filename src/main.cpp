// Rovodoruvo: a two-player artillery duel in 3D.
#include "globals.h"
#include "game.h"

int main()
{
    return run_game();
}
END_OF_MAIN()
