// The aiming panel's geometry, all of it: where the panel stands on screen, its buttons
// and number fields in panel pixels, and the limits its buttons stop at. Panel pixels
// are the panel bitmap's own, from its top-left corner; they read the same on screens of
// any size and any 2D scale.
#pragma once

#include "layout.h"

// The panel holds on to the screen's bottom-left corner.
const anchor PANEL_ANCHOR = ANCHOR_BOTTOM_LEFT;

// The buttons sit in one column, both ends included.
const int PANEL_BUTTONS_LEFT = 130;
const int PANEL_BUTTONS_RIGHT = 141;

// The rows of the six buttons, both ends included, from the top: power +, power -,
// elevation +, elevation -, turn +, turn -.
struct PanelRows {
    int top, bottom;
};
const PanelRows PANEL_BUTTON_ROWS[6] = {
    {40, 46}, {55, 61}, {75, 81}, {90, 96}, {110, 116}, {125, 131},
};

// How far the buttons move the power and the elevation (the turn's limits are each
// player's own, in TurnBounds): + moves a value while it is below the upper limit, -
// while it is above the lower.
const double POWER_LOWER = 10.1, POWER_UPPER = 69.9;
const double ALPHA_LOWER = 15.0, ALPHA_UPPER = 89.9;   // degrees above the horizontal

// The number fields, each a black box the value is written into (both corners
// included) and where its text starts.
struct PanelField {
    int x1, y1, x2, y2;
    int text_x, text_y;
};
const PanelField POWER_FIELD = {78, 38, 127, 65, 79, 40};
const PanelField ALPHA_FIELD = {78, 73, 127, 100, 79, 75};
const PanelField TURN_FIELD = {78, 108, 127, 135, 79, 110};
const int SCORE_TEXT_X = 100, SCORE_TEXT_Y = 148;   // the player's score, under the fields

// The panel pixel under screen point (x, y), for a panel panel_h pixels high.
ScreenPoint panel_pixel(const Layout &layout, int panel_h, int x, int y);

// The screen point at the middle of panel pixel (x, y): where a pointer held there is
// drawn.
ScreenPoint panel_to_screen(const Layout &layout, int panel_h, int x, int y);

// The screen point of the panel's top-left corner.
ScreenPoint panel_corner(const Layout &layout, int panel_h);
