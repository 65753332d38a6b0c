// The screens of a network game started from the menu: the choice of hosting or joining,
// the host's invite code, and the field the guest types the host into. They draw and read
// the player only; the program starts the network and tells them what it found.
#pragma once

#include "globals.h"
#include "text_field.h"

#include <functional>
#include <string>

enum network_choice {
    NETWORK_HOST,   // "Host a game"
    NETWORK_JOIN,   // "Join a game"
    NETWORK_BACK    // "Back", ESC, or the window's close button
};

// The network screen until a choice is made with the mouse or the keys (Up and Down move,
// Enter chooses, ESC goes back). problem, when not empty, says under the choices why the
// last one failed.
network_choice network_screen(Context &ctx, const std::string &problem);

// What the invite screen shows, asked afresh every frame.
struct InviteView {
    std::string code;      // the invite code, once the host has one
    std::string waiting;   // without a code: what the game is waiting for, or why there is none
    bool reply_wanted = false;   // the code asks player 2 for a reply code, typed on the menu
};

// The host's invite code, large, until Enter or a click goes on (true), or ESC or the
// close button leaves (false); esc_words tell what ESC does. C or Ctrl+C hands the code to
// ctx.copy_to_clipboard.
bool invite_screen(Context &ctx, const std::function<InviteView()> &view, const std::string &esc_words);

// One frame's editing of a text field from ctx.input: typing, Backspace, Ctrl+V pasting
// CLIPBOARD and the middle button pasting PRIMARY. A paste lands in a later frame, when
// the program that holds the text has handed it over; one longer than the field is refused
// with the field's note. True when the text changed.
bool edit_field(Context &ctx, TextField &field);

// The most characters the Join screen's field takes: a code, a name or an address with a
// port.
const std::size_t JOIN_FIELD_LIMIT = 60;

// The Join screen until Enter is pressed with something in the field (true), or ESC or
// the close button leaves (false). The field keeps what was typed either way; reason,
// when not empty, stands under the field: why the last attempt failed.
bool join_screen(Context &ctx, TextField &field, const std::string &reason);
