// A game over the network: the hosting screen, the host's menu with its status line, the
// guest's waiting screens, and matches whose phases keep the two machines in step.
#pragma once

#include "actions.h"
#include "link.h"
#include "router.h"

#include <memory>
#include <string>

struct LaunchOptions;

// The network's side of a game that hosts or joins, made as the game starts. A host's
// port is bound before its router is asked to forward it, and the router is asked while
// the game loads; the forwarding goes first as the game ends, then the connection says
// its goodbye.
struct Network {
    std::unique_ptr<NetLibrary> library;
    std::unique_ptr<NetLink> link;
    std::unique_ptr<PortMapping> router;   // none when not asked

    Network() = default;
    Network(Network &&) = default;
    Network &operator=(Network &&) = default;
    ~Network() { close(); }
    void close()
    {
        router.reset();
        link.reset();
        library.reset();
    }
};

// Nothing for the game at one keyboard; throws init_error when the network cannot start.
Network start_network(const LaunchOptions &options);

// Plays a network game as host or guest until the player leaves. A host shows the hosting
// screen until player 2 joins, telling how to reach it from what its router answered (no
// router: it was not asked), then its menu; ESC on the hosting screen stops hosting. Returns what the player
// must be told as the game ends (a guest whose host left, or that was refused), or nothing.
std::string play_network(Context &ctx, const LaunchOptions &options, const Network &network,
                         const Scene &scene);

