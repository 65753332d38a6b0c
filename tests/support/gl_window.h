// A real AllegroGL window for tests, opened once per test program.
#pragma once

#include "globals.h"

#include <string>

class Camera;
class Cannon;
class Ground;

// The one context of a test program, as the game's program owns one: its clock, its
// close flag, its datafiles once loaded, and the real reading of the keyboard and the mouse
// once the window is open.
Context &test_context();

// Brings up Allegro, AllegroGL, keyboard, timer and mouse, opens a window of the given
// size with the game's pixel format, and sets the game's fixed OpenGL state. Once per process.
void open_test_window(int width = 800, int height = 600);

// Loads the game's four datafiles from the build's data folder into the test context.
void load_test_datafiles();

// The colour at window pixel (x, y), y counted from the top as Allegro does, read from
// the front buffer or the back buffer, which on Mesa still holds the frame the last flip showed.
struct Rgb { int r, g, b; };
Rgb read_pixel(int x, int y, GLenum buffer = GL_BACK);

// Saves the shown frame (by default read from the back buffer, as above) as a PNG in the build's artifacts folder and
// returns its path.
std::string save_screenshot(const std::string &name, GLenum buffer = GL_BACK);

// The field a game starts on: the cannons at (-15, 10) and (15, 10) with their starting
// aim, a wall 5 high, and the camera behind player 1.
void set_starting_field(Cannon &player1, Cannon &player2, Ground &terrain, Camera &cam);
