/*
 * Builds one signal set and masks it per thread.
 */
#include "game_signals.h"

#include <pthread.h>

#include <initializer_list>

sigset_t game_signals()
{
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal_number : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&signals, signal_number);
    return signals;
}

void block_game_signals()
{
    const sigset_t signals = game_signals();
    // SIG_BLOCK adds to the mask, so signals already blocked stay blocked.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}
