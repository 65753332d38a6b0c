// The seats: how the keys held at this machine hold the panel's buttons, and how a player
// who knows the values he wants moves the panel there, one held button at a time.
#include "seat.h"

#include "computer.h"

#include <cmath>
#include <memory>

namespace {

// Nearer than half a step, one more press would only overshoot.
const float CLOSE_ENOUGH = 0.05f;

// The button let go above the buttons, where it is seen waiting: nothing moves and the
// gears stop.
const SeatPointer AT_REST = {(PANEL_BUTTONS_LEFT + PANEL_BUTTONS_RIGHT) / 2, 20, false};

SeatPointer held_on(const PanelButton &button)
{
    return {(PANEL_BUTTONS_LEFT + PANEL_BUTTONS_RIGHT) / 2, (button.top + button.bottom) / 2, true};
}

} // namespace

SeatPointer pointer_towards(const AimValues &now, const AimValues &target, const TurnBounds &bounds)
{
    const PanelButtons buttons = panel_buttons(bounds);
    // The buttons come in pairs, + above -, for power, elevation and turn in that order.
    for (int pair = 0; pair < 3; ++pair) {
        const PanelButton &up = buttons.button[2 * pair];
        const PanelButton &down = buttons.button[2 * pair + 1];
        const float value = now.*up.value;
        const float wanted = target.*up.value;
        if (std::fabs(wanted - value) < CLOSE_ENOUGH)
            continue;
        const PanelButton &button = wanted > value ? up : down;
        if (can_move(button, value))
            return held_on(button);
    }
    return AT_REST;
}

SeatPointer person_pointer(const SeatPointer &mouse, const AimKeys &keys)
{
    // In the panel's order: power +, power -, elevation +, elevation -, turn +, turn -.
    // Turn + swings the barrel anticlockwise seen from above, which is to the left for a
    // player looking along it from above and behind, as both players' cameras do.
    const bool held[6] = {keys.power_up,       keys.power_down, keys.elevation_up,
                          keys.elevation_down, keys.turn_left,  keys.turn_right};
    const PanelButtons buttons = panel_buttons(TurnBounds{});
    for (int index = 0; index < 6; ++index)
        if (held[index])
            return held_on(buttons.button[index]);
    return mouse;
}

bool pointer_at_rest(const SeatPointer &pointer)
{
    return !pointer.left_button;
}

namespace {

// Three quarters of a second to look at the field before touching the panel, and a second
// with the values set before firing, so that the players see the aim it settled on.
const int THINKING_TICKS = 45;
const int TICKS_BEFORE_FIRING = 60;

struct ComputerSeat {
    ComputerPlayer player;
    TurnBounds bounds;
    AimValues target;
    SeatPointer held;
    int thinking;      // ticks left before it starts setting the values
    int settled;       // ticks since every value was set
};

} // namespace

Seat computer_seat(player2_choice strength, unsigned seed)
{
    auto computer = std::make_shared<ComputerSeat>();
    computer->player = make_computer_player(strength, seed);
    Seat seat;
    seat.begin_turn = [computer](const SeatTurn &turn) {
        const AimSituation situation = {turn.from_x, turn.from_z, turn.target_x, turn.target_z,
                                        turn.wall_height, turn.values, turn.bounds};
        computer->target = computer_aim(computer->player, situation);
        computer->bounds = turn.bounds;
        computer->held = AT_REST;
        computer->thinking = THINKING_TICKS;
        computer->settled = 0;
    };
    seat.tick = [computer](const AimValues &now) {
        if (computer->thinking > 0) {
            --computer->thinking;
            return;
        }
        computer->held = pointer_towards(now, computer->target, computer->bounds);
        if (pointer_at_rest(computer->held))
            ++computer->settled;
    };
    seat.pointer = [computer] { return computer->held; };
    seat.fire = [computer] { return computer->settled >= TICKS_BEFORE_FIRING; };
    return seat;
}
