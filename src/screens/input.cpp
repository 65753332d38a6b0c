// The reading of the keyboard and the mouse as the screens see it, once the controls
// card has taken its keys.
#include "globals.h"

#include <algorithm>

bool Input::any_press() const
{
    const auto pressed_once = [](uint8_t count) { return count > 0; };
    return std::any_of(presses.begin(), presses.end(), pressed_once) ||
           std::any_of(button_presses.begin(), button_presses.end(), pressed_once);
}

void Input::forget_presses()
{
    presses.fill(0);
    control_presses.fill(0);
    button_presses.fill(0);
    typed.clear();
}

void card_takes_keys(CardKeys &card, Input &input)
{
    const bool covered = card.shown;
    if (input.presses[KEY_F1] % 2 != 0)
        card.shown = !card.shown;
    input.presses[KEY_F1] = 0;
    input.held[KEY_F1] = false;
    // A fresh press of ESC means the one that hid the card was let go in between, however
    // short the gap: this one is the screen's, unless the card is up again.
    if (card.esc_taken && input.pressed(KEY_ESC))
        card.esc_taken = false;
    bool takes_esc = card.shown || card.esc_taken;
    if (card.shown && input.pressed(KEY_ESC)) {
        card.shown = false;
        card.esc_taken = true;
    }
    // A tap that hid the card and was let go before this reading is still the card's.
    if (!input.key(KEY_ESC))
        card.esc_taken = false;
    // The card covers the screen: what is typed while it is up, or in the reading that
    // brings it up or takes it away, goes nowhere.
    if (covered || card.shown)
        input.typed.clear();
    if (takes_esc) {
        input.presses[KEY_ESC] = 0;
        input.held[KEY_ESC] = false;
    }
}

void read_frame_input(Context &ctx, bool keep_presses)
{
    const Input before = ctx.input;
    if (ctx.read_input)
        ctx.input = ctx.read_input();
    if (keep_presses) {
        // What the card took of the reading before is gone from it already.
        const auto add = [](uint8_t &count, uint8_t more) { count = static_cast<uint8_t>(std::min(255, count + more)); };
        for (int which = 0; which < KEY_COUNT; ++which) {
            add(ctx.input.presses[which], before.presses[which]);
            add(ctx.input.control_presses[which], before.control_presses[which]);
        }
        for (int which = 0; which < BUTTON_COUNT; ++which)
            add(ctx.input.button_presses[which], before.button_presses[which]);
        ctx.input.typed.insert(0, before.typed);
    }
    card_takes_keys(ctx.card, ctx.input);
}

void begin_screen(Context &ctx)
{
    read_frame_input(ctx);
    ctx.input.forget_presses();
}
