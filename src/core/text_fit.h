// A line of words cut to the room a screen has for it, apart from any font: the screen
// tells the width of a text in its own lettering.
#pragma once

#include <functional>
#include <string>

// What ends a line that was cut short.
const char *const ELLIPSIS = "...";

// The width of a text in the caller's unit: pixels of the font it is drawn in, or
// characters.
using TextWidth = std::function<int(const std::string &)>;

// text as it fits within room pixels: the whole text when it fits; otherwise the longest
// start of it that fits with the ellipsis after it, without the spaces or the dash that a
// cut between two words leaves behind; nothing when not even the ellipsis fits.
std::string cut_to_fit(const std::string &text, const TextWidth &width, int room);
