// Who controls a seat in the aiming turn: the person at this keyboard and mouse, the
// computer, or a player on another machine. The aiming turn asks the seat what its player
// does; the panel, its numbers, the sounds, the camera and ESC are the same for all of them.
#pragma once

#include "aim.h"

#include <functional>

// The pointer of the player at a seat, in panel pixels from the panel's top-left corner,
// and whether its button is held. Panel pixels read the same on screens of any size.
struct SeatPointer {
    int x, y;
    bool left_button;
};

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

// The mouse and SPACE of this machine.
Seat person_seat();

// The computer (strength: computer_strength) with its own dice seeded with seed: it thinks
// a moment, moves the panel towards its aim at the pace of a held button, waits a moment
// and fires.
Seat computer_seat(int strength, unsigned seed);

// The pointer that moves now's values one 0.1 step towards target, one value at a time
// (power, then elevation, then turn), held on that value's button. Once every value is
// within 0.05 of its target, or can move no further that way, the button is let go.
SeatPointer pointer_towards(const AimValues &now, const AimValues &target, const TurnBounds &bounds);

// True when the pointer is let go: the seat has nothing more to set.
bool pointer_at_rest(const SeatPointer &pointer);
