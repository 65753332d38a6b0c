// The network game's waiting screens: words in the middle of a dark blue screen.
#pragma once

#include "globals.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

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

// A waiting screen: a line of words in the middle, and under it words that wrap within
// the screen (what went wrong with a network can take a long sentence).
class Notice {
public:
    // One frame of the screen; the controls card goes over it while it is up.
    void draw(Context &ctx, const std::string &first, const std::string &second);

private:
    TextLine first_;
    std::string second_;                          // the words under the first line
    std::vector<std::string> second_lines_;       // and their lines within the screen
    std::vector<std::unique_ptr<TextLine>> second_shown_;
};

// What a waiting screen that gives the player a code shows, asked afresh every frame.
struct CodeWait {
    bool over = false;    // what the screen waits for has come: it ends
    std::string code;     // the code to read out or copy; empty while there is none yet
    std::string first;    // the top line, with the code in it once there is one
    std::string second;   // the line under it
};

// A waiting screen with a code for the player to pass on: C or Ctrl+C hands the code to
// ctx.copy_to_clipboard, and the top line says so after the code. Until view says the
// wait is over (true), or ESC or the window's close button leaves (false).
bool code_wait_screen(Context &ctx, const std::function<CodeWait()> &view);
