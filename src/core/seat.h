// Who controls a seat in the aiming turn: the person at this keyboard and mouse (the
// screens read them), the computer, or a player on another machine. The aiming turn asks the seat what its player
// does; the panel, its numbers, the sounds, the camera and ESC are the same for all of them.
#pragma once

#include "aim.h"
#include "constants.h"

#include <functional>

// The pointer of the player at a seat, in panel pixels from the panel's top-left corner,
// and whether its button is held. Panel pixels read the same on screens of any size.
struct SeatPointer {
    int x, y;
    bool left_button;
};

// The aiming keys held at this machine's keyboard. Each holds one of the panel's buttons,
// so a key moves its value exactly as the held button does.
struct AimKeys {
    bool power_up;        // PAGE UP, or + on the main row or the keypad
    bool power_down;      // PAGE DOWN, or - on the main row or the keypad
    bool elevation_up;    // UP
    bool elevation_down;  // DOWN
    bool turn_left;       // A: the barrel to the left, as the aiming player's camera sees it
    bool turn_right;      // D
};

// The pointer of the person at this machine for one tick: a held aiming key holds its
// button on the panel (the topmost button when several keys are held), whatever the mouse
// does; with none held, the mouse.
SeatPointer person_pointer(const SeatPointer &mouse, const AimKeys &keys);

// What a seat is told as its player's aiming turn begins.
struct SeatTurn {
    int player;                 // 1 or 2
    AimValues values;           // the panel's values as the turn begins
    TurnBounds bounds;          // how far the panel lets this player turn
    float from_x, from_z;       // the aiming cannon, world units
    float target_x, target_z;   // the other cannon
    float wall_height;          // Ground::wall_height
};

struct Seat {
    std::function<void(const SeatTurn &)> begin_turn;   // the seat's player starts aiming
    std::function<void(const AimValues &)> tick;         // one logic tick, before the pointer is read
    std::function<SeatPointer()> pointer;                // where the pointer is now: every tick and every frame
    std::function<bool()> fire;                          // SPACE: asked before each batch of ticks
};

// The computer (strength: PLAYER2_COMPUTER_EASY or _HARD) with its own dice seeded with seed: it thinks
// a moment, moves the panel towards its aim at the pace of a held button, waits a moment
// and fires.
Seat computer_seat(player2_choice strength, unsigned seed);

// The pointer that moves now's values one 0.1 step towards target, one value at a time
// (power, then elevation, then turn), held on that value's button. Once every value is
// within 0.05 of its target, or can move no further that way, the button is let go.
SeatPointer pointer_towards(const AimValues &now, const AimValues &target, const TurnBounds &bounds);

// True when the pointer is let go: the seat has nothing more to set.
bool pointer_at_rest(const SeatPointer &pointer);
