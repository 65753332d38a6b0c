// The screens between games and the set-up of each game.
#pragma once

#include "globals.h"
#include "camera.h"
#include "cannon.h"
#include "ground.h"

#include <functional>
#include <string>

// The main menu until an item is clicked. Its fifth item shows who plays player 2 and
// moves player2 on at each click. status_line, when given, is asked every frame for the
// words to show in the top-left corner, cut with an ellipsis where they would reach the
// version line. Only a click made while the menu is up chooses: a button still held from
// the screen before is no choice.
menu_choice menu(Context &ctx, player2_choice &player2,
                 const std::function<std::string()> &status_line = nullptr);
// Releases the menu's pictures, kept from its first visit; called before the graphics
// mode closes.
void release_menu_pictures();

// The result screen until it is dismissed by a key or a mouse button pressed while it is
// up (true), or left by the window's close button or by left() (false): every result
// screen of the game waits here. F1 shows the controls card over it.
bool show_result(Context &ctx, int player1_score, int player2_score, int winner,
                 const LeaveTest &left);
// The result screen of a game at one keyboard: shown until dismissed.
void write_result(Context &ctx, int player1_score, int player2_score, int winner);
// The result screen's one frame, flip included, as show_result shows it.
void draw_result_screen(Context &ctx, int player1_score, int player2_score, int winner);

// Sets a game up as drawn: both cannons placed with their starting aim and power, the
// wall built, the camera back at the start. A network guest sets up the host's draw.
void set_up_round(Cannon &player1, Cannon &player2, Ground &terrain, Camera &cam,
                  const RoundSetup &setup);
// A game set up as the context's random source draws it.
void new_round(Context &ctx, Cannon &player1, Cannon &player2, Ground &terrain, Camera &cam);
