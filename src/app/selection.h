// X's selections: the text another program offers (CLIPBOARD, what Ctrl+C copied there;
// PRIMARY, what the mouse last marked), and the game offering a text of its own on
// CLIPBOARD. Each goes through a connection to the X server of its own, apart from
// Allegro's, so the game's window and its events are never touched.
#pragma once

#include <string>

enum selection_name {
    SELECTION_CLIPBOARD,   // Ctrl+C / Ctrl+V
    SELECTION_PRIMARY      // the marked text, pasted with the middle button
};

// The selection's text, or nothing when no program holds it, it holds no text, or it has
// not answered within half a second. A text so large that it would come in pieces is
// refused: nothing a player pastes into the game is that long.
std::string read_selection(selection_name which);

// The game holds CLIPBOARD with this text, and hands it to any program that asks, until
// another program takes CLIPBOARD, the game copies something else, or the game ends.
// Whether the game holds it.
bool copy_to_clipboard(const std::string &text);

// The game lets go of CLIPBOARD and its thread ends; before the game leaves.
void stop_clipboard();
