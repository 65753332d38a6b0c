// A line of text the player types into: a code, a name or an address. The editing rules
// only; the screen that shows it reads the keys and draws it.
#pragma once

#include <cstddef>
#include <string>

struct TextField {
    std::string text;     // what the field holds, printable ASCII only
    std::size_t limit;    // the most characters it holds

    explicit TextField(std::size_t limit) : limit(limit) {}

    // Adds the printable characters among these at the end, ignoring the rest, until the
    // field is full. Whether anything was added.
    bool type(const std::string &characters);
    // Backspace: the last character goes. Whether there was one.
    bool erase();
    // A pasted text takes the place of a line typed at the end: the first line only, its
    // spaces at both ends trimmed, control characters dropped, cut at the limit. Whether
    // anything was added.
    bool paste(const std::string &clip);
};
