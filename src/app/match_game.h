// A match at one keyboard: the match flow bound to the real phases and the scene.
#pragma once

#include "actions.h"
#include "match.h"

// Runs the match the menu set up, from its first game to its last result screen.
// quit is set when the players abandon a best-of match with ESC or the window's close button.
void run_match(Context &ctx, const MatchSetup &setup, const Scene &scene, bool &quit);
