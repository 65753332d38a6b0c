// The whole life of the program: start-up, the main loop and shutdown.
#pragma once

struct Settings;

int run_game();

// Brings up Allegro, AllegroGL, keyboard, timer, mouse and (when on) sound, and opens the
// graphics mode the settings ask for; a failure throws init_error.
void start_libraries(const Settings &settings);

// The cannons' domes are GLUT spheres, and freeglut stops the process when one is drawn
// before glutInit.
void init_glut();

// Starts the game clock: increment_speed_counter sixty times a second from now on.
void start_game_clock();
