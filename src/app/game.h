// The whole life of the program: start-up, the main loop and shutdown.
#pragma once

#include "globals.h"

struct LaunchOptions;
struct Settings;

// The whole game as the command line asked for it; returns the process's exit code.
int run_game(const LaunchOptions &options);

// Brings up Allegro, AllegroGL, keyboard, timer, mouse and (when on) sound, and opens the
// graphics mode the settings ask for, in a window with this caption; a failure throws
// init_error. From then on the window's close button and the signals that end a game in
// order raise ctx.closing, and ctx reads the keyboard and the mouse.
void start_libraries(Context &ctx, const Settings &settings, const char *caption = GAME_NAME);

// The cannons' domes are GLUT spheres, and freeglut stops the process when one is drawn
// before glutInit.
void init_glut();

// Starts the game clock: ctx.ticks gains one sixty times a second from now on.
void start_game_clock(Context &ctx);
