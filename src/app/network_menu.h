// Network games started from the main menu: the network screen, hosting with its invite
// code, and joining from the Join screen, each as the command line's --host and --join
// would start it.
#pragma once

#include "actions.h"

struct LaunchOptions;

// The network screen and the games started from it, until the player goes back to the
// main menu (or closes the window). With straight_to_join the Join screen comes first, as
// the desktop's "Join a network game" asks. The command line's STUN servers (--stun,
// --no-stun) go with every network game started here.
void play_network_from_menu(Context &ctx, const Scene &scene, const LaunchOptions &launch,
                            bool straight_to_join);
