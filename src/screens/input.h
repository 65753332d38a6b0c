// One reading of the keyboard and the mouse, taken once per frame: for every key and
// button, whether it is held and whether it went down since the reading before. The
// program takes the readings; the screens and the seats act on them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// Keys are numbered by Allegro's scancodes (KEY_A, KEY_ESC, ...), all below KEY_COUNT.
const int KEY_COUNT = 128;

enum mouse_button {
    BUTTON_LEFT = 0,
    BUTTON_RIGHT = 1,
    BUTTON_MIDDLE = 2,
    BUTTON_COUNT = 3
};

struct Input {
    std::array<bool, KEY_COUNT> held{};        // keys down as the frame reads them
    std::array<uint8_t, KEY_COUNT> presses{};  // times each key went down since the last reading
    std::array<uint8_t, KEY_COUNT> control_presses{};  // of those, the times Ctrl was held as it did
    std::array<bool, BUTTON_COUNT> button_held{};
    std::array<uint8_t, BUTTON_COUNT> button_presses{};
    int mouse_x = 0, mouse_y = 0;              // the pointer, screen pixels
    std::string typed;   // the printable characters typed since the last reading, in order;
                         // a key held with Ctrl types nothing

    bool key(int scancode) const { return held[scancode]; }
    bool pressed(int scancode) const { return presses[scancode] > 0; }
    // Pressed with Ctrl held (Ctrl+V): told by the press itself, however soon both keys
    // were let go again.
    bool pressed_with_control(int scancode) const { return control_presses[scancode] > 0; }
    bool button(mouse_button which) const { return button_held[which]; }
    bool clicked(mouse_button which) const { return button_presses[which] > 0; }
    // Any key or any mouse button went down since the last reading.
    bool any_press() const;
    // Forgets every press and every typed character, keeping what is held.
    void forget_presses();
};

// The controls card: F1 shows a card of the mouse's and the keys' controls over whatever
// screen is up, F1 again or ESC hides it, and the game goes on behind it. The keys that
// turn the card over are the card's, not the screen's.
struct CardKeys {
    bool shown = false;          // the card is up
    bool esc_taken = false;      // ESC hid the card and is still held: no screen may see it
};

// The card looks at a reading before any screen does and takes its keys out of it: every
// F1 press, and ESC while the card is up, or while the ESC that hid it is still held. Each
// F1 press turns the card over; an ESC press while it is up hides it.
void card_takes_keys(CardKeys &card, Input &input);
