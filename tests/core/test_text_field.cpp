// The text field's editing: what typing keeps, Backspace, what a paste makes of a
// selection copied from a chat or a terminal, and a paste refused for its length.
#include <gtest/gtest.h>

#include "text_field.h"

#include <string>

namespace {

struct Edit {
    const char *start;     // the field's text before
    const char *typed;
    const char *expected;
    bool changed;
};

TEST(TextField, TypingKeepsPrintableCharactersUpToTheLimit)
{
    const Edit cases[] = {
        {"", "AB3K-", "AB3K-", true},
        {"ab", " c:49", "ab c:49", true},
        // A tab, Backspace's and ESC's characters and DEL are not text.
        {"x", "\t\b\x1b\x7f", "x", false},
        {"x", "y\rz\n", "xyz", true},
        // The bytes of a character outside ASCII (an e with an accent, in UTF-8) are not text either.
        {"", "\xc3\xa9t\xc3\xa9", "t", true},
        // Limit 8: the first ones that fit are kept, the rest go.
        {"1234567", "89", "12345678", true},
        {"12345678", "9", "12345678", false},
        {"", "", "", false},
    };
    for (const Edit &c : cases) {
        TextField field(8);
        field.text = c.start;
        EXPECT_EQ(field.type(c.typed), c.changed) << c.start << " + " << c.typed;
        EXPECT_EQ(field.text, c.expected) << c.start << " + " << c.typed;
    }
}

TEST(TextField, BackspaceTakesTheLastCharacterUntilEmpty)
{
    TextField field(8);
    field.type("ab");
    EXPECT_TRUE(field.erase());
    EXPECT_EQ(field.text, "a");
    EXPECT_TRUE(field.erase());
    EXPECT_EQ(field.text, "");
    EXPECT_FALSE(field.erase());
    EXPECT_TRUE(field.type("c")) << "a field emptied takes text again";
    EXPECT_EQ(field.text, "c");
}

TEST(TextField, PasteTakesOneTrimmedLine)
{
    const Edit cases[] = {
        {"", "  k3x9-qqm2\n", "k3x9-qqm2", true},
        {"", "\r\n\t game-box:5000 \r\n", "game-box:5000", true},
        // Only the first line of a paste that has text on several.
        {"", "10.0.0.7\nsecond line", "10.0.0.7", true},
        // Control characters inside the line are dropped, the rest kept in order.
        {"", "ab\x01" "c\td", "abcd", true},
        // A paste goes at the end of what is there, and may fill the field (16).
        {"game-", "box.example", "game-box.example", true},
        {"", "  0123456789abcdef  \n", "0123456789abcdef", true},
        {"", " \n\t\r\n", "", false},
    };
    for (const Edit &c : cases) {
        TextField field(16);
        field.text = c.start;
        EXPECT_EQ(field.paste(c.typed), c.changed) << c.typed;
        EXPECT_EQ(field.text, c.expected) << c.typed;
        EXPECT_EQ(field.note, "") << c.typed;
    }
}

// A paste cut short would join the wrong host or fail as a mistyped code, so one longer
// than the room left is refused whole, and the field says so until its text changes.
TEST(TextField, PasteLongerThanTheRoomLeftIsRefusedWithANote)
{
    const struct {
        const char *start;
        const char *clip;
        const char *room;   // as the note gives it
    } cases[] = {
        {"", "0123456789abcdefg", "room for 16 characters"},
        {"game-", "box.example.org", "room for 11 characters"},
        // What counts is the line that would be pasted: its control characters are gone.
        {"0123456789abcde", "\x01xy", "room for 1 character)"},
        {"0123456789abcdef", "x", "room for 0 characters"},
    };
    for (const auto &c : cases) {
        TextField field(16);
        field.text = c.start;
        EXPECT_FALSE(field.paste(c.clip)) << c.clip;
        EXPECT_EQ(field.text, c.start) << c.clip;
        EXPECT_EQ(field.note.find("The pasted text is longer than the field"), 0u) << field.note;
        EXPECT_NE(field.note.find(c.room), std::string::npos) << field.note;
    }
    // The note goes with the next change, and not before.
    TextField field(4);
    field.paste("12345");
    EXPECT_FALSE(field.paste(" \n"));
    EXPECT_FALSE(field.type("\t"));
    EXPECT_FALSE(field.note.empty()) << "an edit that changed nothing took the note";
    for (const auto &change : {+[](TextField &f) { return f.type("a"); },
                               +[](TextField &f) { return f.erase(); },
                               +[](TextField &f) { return f.paste("b"); }}) {
        field.refuse_paste();
        EXPECT_TRUE(change(field));
        EXPECT_EQ(field.note, "") << field.text;
    }
}

} // namespace
