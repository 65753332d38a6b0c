// The screens of a network game started from the menu: the choice of hosting or joining,
// the host's screen with its invite code, and the field the guest types the host into.
// They draw and read the player only; the program starts the network and tells them what
// it found.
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

// What the hosting screen shows, asked afresh every frame.
struct HostingView {
    std::string code;            // the invite code, once the host has one
    bool code_coming = false;    // without a code: the router or the STUN servers are still
                                 // asked, and may yet give one
    bool reply_wanted = false;   // the code asks player 2 for a reply code: its field is shown
    std::string reply_words;     // under the field: what was wrong with the last reply code, or
                                 // how reaching player 2 goes
    std::string findings;        // what the router and the STUN servers found, in sentences
    std::string route;           // the way player 2's game will come in
    std::string news;            // what last happened: a guest refused, or one that left
    std::string waiting = "Waiting for player 2";   // or whom the host waits for, and how long
    bool joined = false;         // player 2 is in: the screen has done its work
};

enum hosting_end {
    HOSTING_JOINED,   // player 2 joined
    HOSTING_LEFT      // ESC or the window's close button
};

// The host's screen while it waits for player 2: the invite code large, how player 2 uses
// it, the field for player 2's reply code while one is wanted, the router's and the STUN
// servers' findings, the route and the waiting. C (Ctrl+C while the field is shown, where
// C types) hands the code to ctx.copy_to_clipboard; Enter hands the field's text to
// take_reply, whose answer comes back in the view's reply_words. It ends when the view says
// player 2 has joined, or on ESC or the close button; esc_words tell what ESC does.
hosting_end hosting_screen(Context &ctx, TextField &reply, const std::function<HostingView()> &view,
                           const std::function<void(const std::string &)> &take_reply,
                           const std::string &esc_words);

// One frame's editing of a text field from ctx.input: typing, Backspace, Ctrl+V pasting
// CLIPBOARD and the middle button pasting PRIMARY. A paste lands in a later frame, when
// the program that holds the text has handed it over; one longer than the field is refused
// with the field's note. True when the text changed.
bool edit_field(Context &ctx, TextField &field);

// The most characters the Join screen's field takes: a code, a name or an address with a
// port.
const std::size_t JOIN_FIELD_LIMIT = 60;

// The reply code's field takes a code (26 characters with its dashes, 57 with the guest's
// IPv6 address) with room for a stray dash or two.
const std::size_t REPLY_FIELD_LIMIT = 60;

// The Join screen until Enter is pressed with something in the field (true), or ESC or
// the close button leaves (false). The field keeps what was typed either way; reason,
// when not empty, stands under the field: why the last attempt failed.
bool join_screen(Context &ctx, TextField &field, const std::string &reason);
