// The aiming panel's logic: what a held pointer does to the cannon's values and to the
// adjust sound, the camera slide, and the table that tells the two players' turns apart.
#pragma once

#include "panel.h"

// What one tick asks of the adjust sound's voice.
enum adjust_sound {
    ADJUST_LEAVE,   // neither start nor stop: the pointer is off the button column
    ADJUST_START,   // a held elevation or turn button moved its value and it can move further
    ADJUST_STOP     // anything else with the button held, or the button released
};

// The three values the panel changes on the active cannon.
struct AimValues {
    float power;    // shot power
    float alpha;    // elevation, degrees above the horizontal
    float theta;    // turn, degrees: 0 along +x, 90 along -z, 180 along -x
};

// How far a player may turn the barrel: turn + moves theta while below upper,
// turn - while above lower.
struct TurnBounds {
    double lower, upper;
};

// The pointer as one logic tick sees it.
struct Pointer {
    int x, y;           // panel pixels
    bool left_button;   // bit 0 of mouse_b
};

struct PointerStep {
    AimValues values;   // the values after this tick
    adjust_sound sound;
};

// One button: the panel rows it covers (both included), the value it moves, which way,
// and the limit the value must not yet have reached.
struct PanelButton {
    int top, bottom;
    float AimValues::*value;
    double step;
    double limit;
    bool whirrs;   // the elevation and turn gears make the adjust sound; power is silent
};

// The six buttons from the top: power +, power -, elevation +, elevation -, turn +, turn -.
struct PanelButtons {
    PanelButton button[6];
};
PanelButtons panel_buttons(const TurnBounds &bounds);

// Whether a held button still moves its value.
bool can_move(const PanelButton &button, float value);

// One tick of the held pointer on the panel: at most one value moves by 0.1.
PointerStep pointer_step(const Pointer &pointer, const AimValues &values, const TurnBounds &bounds);

// One tick of LEFT and RIGHT on the camera's x; it stops moving once it has reached
// or passed -30 or 30.
float slide_camera(float camx, bool left, bool right);

// What differs between the two players' aiming turns.
struct AimingPlayer {
    int player;           // 1 or 2: whose cannon is adjusted and shown
    int panel;            // images.dat object of the panel bitmap
    TurnBounds bounds;
    float turn_shown_from; // the panel shows theta minus this, so both players read 0 at the start
};

extern const AimingPlayer PLAYER1_AIMING;
extern const AimingPlayer PLAYER2_AIMING;
const AimingPlayer &aiming_player(int player);

// The turn as the panel shows it.
float shown_turn(const AimingPlayer &who, float theta);
