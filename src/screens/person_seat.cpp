// The seat of the person at this machine: the mouse, the aiming keys and SPACE, as the
// frame's reading of them stands.
#include "actions.h"

#include "seat.h"

#include <memory>

namespace {

AimKeys held_aim_keys(const Input &input)
{
    return {input.key(KEY_PGUP) || input.key(KEY_EQUALS) || input.key(KEY_PLUS_PAD),
            input.key(KEY_PGDN) || input.key(KEY_MINUS) || input.key(KEY_MINUS_PAD),
            input.key(KEY_UP),
            input.key(KEY_DOWN),
            input.key(KEY_A),
            input.key(KEY_D)};
}

} // namespace

Seat person_seat(Context &ctx)
{
    // The mouse is read in screen pixels; the seat speaks in the panel's own.
    auto panel_h = std::make_shared<int>(0);
    Seat seat;
    seat.begin_turn = [&ctx, panel_h](const SeatTurn &turn) {
        *panel_h = image_of(ctx, aiming_player(turn.player).panel)->h;
    };
    seat.tick = [](const AimValues &) {};
    seat.pointer = [&ctx, panel_h] {
        const Input &input = ctx.input;
        const ScreenPoint at = panel_pixel(layout_of(SCREEN_W, SCREEN_H), *panel_h, input.mouse_x,
                                           input.mouse_y);
        return person_pointer({at.x, at.y, input.button(BUTTON_LEFT)}, held_aim_keys(input));
    };
    seat.fire = [&ctx] { return ctx.input.key(KEY_SPACE) || ctx.input.pressed(KEY_SPACE); };
    return seat;
}
