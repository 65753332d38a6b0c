// The whole life of the program: start-up, the main loop and shutdown.
#pragma once

int run_game();

// Starts the game clock: increment_speed_counter sixty times a second from now on.
void start_game_clock();
