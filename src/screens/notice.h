// The network game's waiting screens: words in the middle of a dark blue screen.
#pragma once

#include "globals.h"

#include <string>

// A line of words in the menu's small font, white on the default text mode's black,
// written again only when the words or its room change.
class TextLine {
public:
    TextLine() = default;
    TextLine(const TextLine &) = delete;
    TextLine &operator=(const TextLine &) = delete;
    ~TextLine();

    // The line as wide as its words.
    BITMAP *show(const Context &ctx, const std::string &text);
    // The line no wider than room pixels: words that do not fit are cut with an ellipsis.
    BITMAP *show(const Context &ctx, const std::string &text, int room);

private:
    std::string text_;
    int room_ = 0;
    BITMAP *bitmap_ = nullptr;
};

// A waiting screen: two lines of words in the middle.
class Notice {
public:
    // One frame of the screen; the controls card goes over it while it is up.
    void draw(Context &ctx, const std::string &first, const std::string &second);

private:
    TextLine first_, second_;
};
