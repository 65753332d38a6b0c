// X's selections: the text another program offers (CLIPBOARD, what Ctrl+C copied there;
// PRIMARY, what the mouse last marked), and the game offering a text of its own on
// CLIPBOARD. Each side keeps a connection to the X server of its own and a thread of its
// own, apart from Allegro's, so the game's window, its events and its frames are never
// held up by another program.
#pragma once

#include "text_field.h"

#include <string>

enum selection_name {
    SELECTION_CLIPBOARD,   // Ctrl+C / Ctrl+V
    SELECTION_PRIMARY      // the marked text, pasted with the middle button
};

// Asks the reader's thread for the selection's text and returns at once with the
// request's number, never 0. The reader works on the newest request only: an older one
// not yet answered is answered with nothing.
unsigned long ask_selection(selection_name which);

// The answer to a request: waiting until it comes; nothing when no program holds the
// selection, it holds no text, it has not answered within half a second, or a newer request
// replaced this one; too long for a text so large that it would come in pieces (nothing a
// player pastes into the game is that long); the text otherwise.
PasteAnswer selection_answer(unsigned long request);

// The game holds CLIPBOARD with this text, and hands it to any program that asks, until
// another program takes CLIPBOARD, the game copies something else, or the game ends.
// Whether the game holds it.
bool copy_to_clipboard(const std::string &text);

// The game lets go of CLIPBOARD and its thread ends; before the game leaves.
void stop_clipboard();
