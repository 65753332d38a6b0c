// The controls card: F1 shows a card of the mouse's and the keys' controls over whatever
// screen is up, F1 again or ESC hides it, and the game goes on behind it. The ESC that
// hides the card belongs to the card, not to the match.
#pragma once

struct BITMAP;
struct FONT;

// What the card makes of the keys, as the main flow last looked at them.
struct CardKeys {
    bool shown = false;          // the card is up
    bool esc_taken = false;      // ESC hid the card and is still held: no phase may see it
};

// One look at the keys: F1 pressed f1_presses times and ESC esc_presses times since the
// last look, and ESC held now or not. Each F1 press turns the card over; an ESC press
// while it is up hides it and keeps that ESC until it is let go.
void look_at_card_keys(CardKeys &card, int f1_presses, int esc_presses, bool esc_held);

// Whether a held ESC is the game's to act on: not while the card is up, nor while it is
// the press that hid the card.
bool esc_for_the_game(const CardKeys &card);

// Counts F1 and ESC presses as the keyboard sees them, however short; after
// install_keyboard.
void watch_card_keys();

// The keys as they stand now, looked at from the main flow.
const CardKeys &card_keys_now();

// The card's picture, laid out for an 800 x 600 screen: a title in title_font, then each
// control's keys and what they do in text_font, in the colours of the waiting screens.
BITMAP *make_controls_card(const FONT *title_font, const FONT *text_font);
