// The signals that end the game in order (SIGTERM from the desktop, SIGINT from Ctrl+C,
// SIGHUP from a closed terminal): the game's main thread takes them. The network's own
// threads (the link's, the router's, a name's lookup) never do: a handler run there would
// find none of the game's state it expects.
#pragma once

#include <signal.h>

sigset_t game_signals();
// Blocks them on the calling thread, and on the threads it starts from then on.
void block_game_signals();
