// The seats that are not the mouse of this machine: how a player who knows the values he
// wants moves the panel there, one held button at a time.
#include "seat.h"

#include <cmath>

namespace {

// Nearer than half a step, one more press would only overshoot.
const float CLOSE_ENOUGH = 0.05f;

// A pointer off the buttons with its button let go: nothing moves and the gears stop.
const SeatPointer AT_REST = {-1, -1, false};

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

bool pointer_at_rest(const SeatPointer &pointer)
{
    return !pointer.left_button;
}
