// Sentences broken into lines that fit a width, for the screens that tell the player
// what the router and the network found: the measure is the screen's font, given as a
// function so that the rule needs no font.
#pragma once

#include "text_fit.h"

#include <string>
#include <vector>

// The lines of text, each at most width wide: broken at spaces, a line break in the text
// always kept; a word wider than the whole width (a long code, a host's name) is cut
// where it must be, so that no line ever runs out. Spaces at a break are dropped.
std::vector<std::string> wrap_words(const std::string &text, int width, const TextWidth &measure);
