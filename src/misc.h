// The screens between games and the set-up of each game.
#pragma once

#include "globals.h"
#include "camera.h"
#include "cannon.h"
#include "ground.h"

#include <functional>

// The main menu until an item is clicked. Its fifth item shows who plays player 2 and
// moves player2 on at each click. status_line, when given, is asked every frame for a
// line to show in the top-left corner (or null for none).
menu_choice menu(player2_choice &player2,
                 const std::function<BITMAP *()> &status_line = nullptr);
// Releases the menu's pictures, kept from its first visit; called before the graphics
// mode closes.
void release_menu_pictures();
void write_result(int player1_score, int player2_score, int winner);
// Waits on the result screen until it is dismissed by a key pressed while it is up or a
// mouse button (true), or left by the window's close button or by left() (false): every
// result screen of the game waits here.
bool wait_result_dismissed(const std::function<bool()> &left);
// The result screen's one frame, flip included, as write_result shows it.
void draw_result_screen(int player1_score, int player2_score, int winner);
void new_round(Cannon &player1, Cannon &player2, Ground &terrain, Camera &cam);
