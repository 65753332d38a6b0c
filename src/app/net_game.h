// A game over the network: the host's menu with its status line, the guest's waiting
// screens, and matches whose phases keep the two machines in step.
#pragma once

#include "actions.h"

#include <string>

class PortMapping;
struct LaunchOptions;

// Plays a network game as host or guest until the player leaves. A host tells how to reach
// it from what its router answered (no router: it was not asked). Returns what the player
// must be told as the game ends (a guest whose host left, or that was refused), or nothing.
std::string play_network(Context &ctx, const LaunchOptions &options, const PortMapping *router,
                         const Scene &scene);
