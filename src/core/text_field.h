// A line of text the player types into: a code, a name or an address. The editing rules
// only; the screen that shows it reads the keys and draws it.
#pragma once

#include <cstddef>
#include <string>

// A paste as the program hands it over, some frames after the player asked for it: the
// text comes from another program, which may take its time or never answer.
enum paste_state {
    PASTE_WAITING,   // not come yet
    PASTE_NOTHING,   // no program offers a text, none came in time, or a newer paste replaced it
    PASTE_TEXT,      // the text came
    PASTE_TOO_LONG   // the text is far longer than any field: it was not read
};

struct PasteAnswer {
    paste_state state = PASTE_WAITING;
    std::string text;   // PASTE_TEXT: the text as the other program gave it
};

struct TextField {
    std::string text;     // what the field holds, printable ASCII only
    std::size_t limit;    // the most characters it holds
    std::string note;     // why the last paste was refused, shown on the field's line; cleared
                          // by the next change of the text
    unsigned long paste_waiting = 0;   // the program's number for a paste asked for and not
                                       // come yet; 0 when none

    explicit TextField(std::size_t limit) : limit(limit) {}

    // Adds the printable characters among these at the end, ignoring the rest, until the
    // field is full. Whether anything was added.
    bool type(const std::string &characters);
    // Backspace: the last character goes. Whether there was one.
    bool erase();
    // A pasted text takes the place of a line typed at the end: the first line only, its
    // spaces at both ends trimmed, control characters dropped. A line longer than the room
    // left is refused whole, and the note says so: a code or an address cut short would only
    // fail later, for a reason the player cannot see. Whether anything was added.
    bool paste(const std::string &clip);
    // A paste too large to be read at all is refused as one longer than the field.
    void refuse_paste();
};
