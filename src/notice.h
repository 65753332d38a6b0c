// The network game's waiting screens: words in the middle of a dark blue screen, and
// ESC on them.
#pragma once

#include "globals.h"

#include <string>

// A line of words in the menu's small font, white on the default text mode's black,
// written again only when the words change.
class TextLine {
public:
    TextLine() = default;
    TextLine(const TextLine &) = delete;
    TextLine &operator=(const TextLine &) = delete;
    ~TextLine();

    BITMAP *show(const std::string &text);

private:
    std::string text_;
    BITMAP *bitmap_ = nullptr;
};

// A waiting screen: two lines of words in the middle.
class Notice {
public:
    void draw(const std::string &first, const std::string &second);

private:
    TextLine first_, second_;
};

// ESC pressed on a waiting screen, not still held from the match before it, or the
// window's close button.
class EscPress {
public:
    bool pressed();

private:
    bool armed_ = false;
};
