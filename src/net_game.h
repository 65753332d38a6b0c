// A game over the network: the host's menu with its status line, the guest's waiting
// screens, and matches whose phases keep the two machines in step.
#pragma once

#include <string>

class Camera;
class Cannon;
class Ground;
struct LaunchOptions;

// Plays a network game as host or guest until the player leaves. Returns what the player
// must be told as the game ends (a guest whose host left, or that was refused), or nothing.
std::string play_network(const LaunchOptions &options, Cannon &player1, Cannon &player2,
                         Ground &terrain, Camera &cam);
