// The seven settings of config.txt, read by position and written back in canonical form.
#pragma once

#include "constants.h"

#include <iosfwd>

struct Settings {
    int fullscreen = 1;       // non-zero: full-screen OpenGL driver, 0: a window
    int screen_width = 800;   // pixels
    int screen_height = 600;  // pixels
    int sound = 1;            // non-zero: the sound system is installed
    int use_texturing = 1;    // non-zero: field and wall textured
    int use_mipmapping = 0;   // non-zero: textures with mipmaps
    int player2_computer = PLAYER2_PERSON; // who plays player 2: a player2_choice
};

// Reads the settings by position from a stream: seven pairs of a word, whatever it says,
// and a decimal number. Stops at the first number that cannot be read (no digit, or too
// large for an int), leaving it and every later setting as they were. A number that reads
// but is not one of a setting's values (player2_computer's three) leaves that setting as
// it was, and reading goes on. A file of the first six settings alone reads as before.
void read_settings(std::istream &in, Settings &settings);
// The same from a file; a file that cannot be opened leaves every setting as it was.
void read_settings_file(const char *path, Settings &settings);
// Writes the seven canonical lines through a temporary file renamed over the old one, so
// a failed write leaves the old file whole. Returns false when the file was not replaced,
// with errno telling why.
bool write_settings_file(const char *path, const Settings &settings);
