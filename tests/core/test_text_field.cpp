// The text field's editing: what typing keeps, Backspace, and what a paste makes of a
// selection copied from a chat or a terminal.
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
        // A paste goes at the end of what is there, cut at the limit (16).
        {"game-", "box.example.org", "game-box.example", true},
        {"", " \n\t\r\n", "", false},
        {"0123456789abcdef", "x", "0123456789abcdef", false},
    };
    for (const Edit &c : cases) {
        TextField field(16);
        field.text = c.start;
        EXPECT_EQ(field.paste(c.typed), c.changed) << c.typed;
        EXPECT_EQ(field.text, c.expected) << c.typed;
    }
}

} // namespace
