// The screens between games and the set-up of each game.
#pragma once

#include "globals.h"
#include "camera.h"
#include "cannon.h"
#include "ground.h"

menu_choice menu();
// Releases the menu's pictures, kept from its first visit; called before the graphics
// mode closes.
void release_menu_pictures();
void write_result(int player1_score, int player2_score, int winner);
// The result screen's one frame, flip included, as write_result shows it.
void draw_result_screen(int player1_score, int player2_score, int winner);
void new_round(Cannon &player1, Cannon &player2, Ground &terrain, Camera &cam);
