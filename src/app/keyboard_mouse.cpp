// Presses counted on Allegro's keyboard and mouse threads, taken by the main flow.
#include "keyboard_mouse.h"

#include <allegro.h>

#include <atomic>
#include <string>

namespace {

// Written by Allegro's threads, taken by the main flow. A count stops at 255.
std::atomic<int> key_presses[KEY_COUNT];
std::atomic<int> control_presses[KEY_COUNT];   // the presses made with Ctrl held
std::atomic<int> button_presses[BUTTON_COUNT];
// Keys down as the keyboard thread last saw them: Allegro sends a key's autorepeat as more
// presses, and only the first of a hold counts.
bool key_down[KEY_COUNT];

void count_press(std::atomic<int> &count)
{
    if (count < 255)
        ++count;
}

void count_key(int scancode)
{
    const bool released = (scancode & 0x80) != 0;
    const int which = scancode & 0x7f;
    if (!released && !key_down[which]) {
        count_press(key_presses[which]);
        if (key_down[KEY_LCONTROL] || key_down[KEY_RCONTROL])
            count_press(control_presses[which]);
    }
    key_down[which] = !released;
}
END_OF_FUNCTION(count_key)

void count_buttons(int flags)
{
    if (flags & MOUSE_FLAG_LEFT_DOWN)
        count_press(button_presses[BUTTON_LEFT]);
    if (flags & MOUSE_FLAG_RIGHT_DOWN)
        count_press(button_presses[BUTTON_RIGHT]);
    if (flags & MOUSE_FLAG_MIDDLE_DOWN)
        count_press(button_presses[BUTTON_MIDDLE]);
}
END_OF_FUNCTION(count_buttons)

// A key held with Ctrl is a command (Ctrl+V pastes, Ctrl+C copies), never a character:
// it is kept out of the key buffer, whatever character X made of it.
int drop_control_keys(int character, int *scancode)
{
    if (key_shifts & KB_CTRL_FLAG) {
        *scancode = 0;
        return 0;
    }
    return character;
}
END_OF_FUNCTION(drop_control_keys)

// Takes every character in Allegro's key buffer, so that it never fills; the printable
// ones are what was typed.
std::string take_typed()
{
    std::string typed;
    while (keypressed()) {
        const int character = ureadkey(nullptr);
        if (character >= ' ' && character <= '~')
            typed += static_cast<char>(character);
    }
    return typed;
}

} // namespace

void watch_keyboard_and_mouse()
{
    LOCK_FUNCTION(count_key);
    LOCK_FUNCTION(count_buttons);
    LOCK_FUNCTION(drop_control_keys);
    keyboard_lowlevel_callback = count_key;
    keyboard_ucallback = drop_control_keys;
    mouse_callback = count_buttons;
}

Input read_keyboard_and_mouse()
{
    if (keyboard_needs_poll())
        poll_keyboard();
    if (mouse_needs_poll())
        poll_mouse();
    Input input;
    for (int which = 0; which < KEY_COUNT && which < KEY_MAX; ++which) {
        input.held[which] = key[which] != 0;
        input.presses[which] = static_cast<uint8_t>(key_presses[which].exchange(0));
        input.control_presses[which] = static_cast<uint8_t>(control_presses[which].exchange(0));
    }
    const int buttons = mouse_b;
    for (int which = 0; which < BUTTON_COUNT; ++which) {
        input.button_held[which] = (buttons & (1 << which)) != 0;
        input.button_presses[which] = static_cast<uint8_t>(button_presses[which].exchange(0));
    }
    input.mouse_x = mouse_x;
    input.mouse_y = mouse_y;
    // Every press is read from the counts above; the key buffer gives the characters.
    input.typed = take_typed();
    return input;
}
