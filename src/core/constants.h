// What the game's units share without any library: the game's constants, its
// enumerations, the start-up error record, the random source and the angle conversion.
// The rules include this and never a library of the screen or the network.
#pragma once

#include <string>

const int GAME_SPEED = 60;              // logic steps per second, fed by the timer
const float GROUND_WIDTH = 180.0f;      // the field starts at x = -180 and z = +180
const float GROUND_SQUARE_WIDTH = 25.0f; // side of one textured ground square, world units
const float CAM_SPEED = 0.2f;           // world units the camera moves per logic step on each axis
const float GRAV = 9.82f;               // gravity pulling the shot down
const float PI = 3.1415927f;

const float P1R = 0.3f, P1G = 0.3f, P1B = 0.7f; // player 1's colour (red, green, blue, 0..1)
const float P2R = 1.0f, P2G = 0.3f, P2B = 0.3f; // player 2's colour

const float WALL_WIDTH = 10.0f;         // the wall runs along z from 0 to twice this
const float WALL_THICK = 3.0f;          // the wall's thickness along x, world units

const char *const GAME_NAME = "Rovodoruvo";  // window caption and goodbye message
const char *const GAME_VERSION = "1.01";     // shown in the menu's version line

enum explosion_type {
    BULLET_EXPL = 0,   // a shot that came down or struck the wall
    PLAYER1_EXPL = 1,  // player 1's cannon destroyed
    PLAYER2_EXPL = 2   // player 2's cannon destroyed
};

enum menu_choice {
    CHOICE_EXIT = 0,
    CHOICE_SINGLE = 1,
    CHOICE_BEST_OF_THREE = 2,
    CHOICE_BEST_OF_FIVE = 3,
    CHOICE_PLAYER2 = 4,    // who plays player 2: the menu moves to the next and stays
    CHOICE_NETWORK = 5     // a game over the network: host or join one
};

// Who plays player 2; the numbers are those of config.txt's seventh line.
enum player2_choice {
    PLAYER2_PERSON = 0,          // a person at this keyboard (or, in a network game, the guest)
    PLAYER2_COMPUTER_EASY = 1,   // the computer, playing as a beginner would
    PLAYER2_COMPUTER_HARD = 2    // the computer, close to a practised player
};
const int PLAYER2_CHOICES = 3;

// A source of random numbers from 0 to 32767. Every random choice of the game (cannon
// places, wall height, particle velocities) is drawn from the one the program hands
// down, so a test can give a fixed sequence instead.
using RandomSource = int (*)();

// The game's own source: the C library's rand() brought to 0..32767, so that a test can
// still fix every choice of the running game by interposing rand.
int c_library_rand();

// A start-up failure: the message shown to the player and a detail appended to it
// (Allegro's error text, or empty).
struct init_error {
    std::string first;
    std::string second;
    init_error(const std::string &first_, const std::string &second_)
        : first(first_), second(second_) {}
};

float deg_to_rad(float deg);
