// The whole life of the program: start-up, the main loop and shutdown.
#pragma once

int run_game();
