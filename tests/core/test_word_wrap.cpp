// Sentences broken into lines within a width: at spaces, at the text's own line breaks,
// and through a word too wide for any line, measured here in characters; and with a
// measure that is not the length, as a font's is.
#include <gtest/gtest.h>

#include "word_wrap.h"

#include <string>
#include <vector>

namespace {

int characters(const std::string &text)
{
    return static_cast<int>(text.size());
}

TEST(WordWrap, BreaksWithinTheWidth)
{
    using Lines = std::vector<std::string>;
    const struct {
        const char *name;
        std::string text;
        int width;
        Lines expected;
    } cases[] = {
        {"nothing", "", 10, {}},
        {"a line that fits stays whole", "one two", 7, {"one two"}},
        {"a break at the last space that fits", "one two three", 8, {"one two", "three"}},
        {"spaces at a break and at the ends are dropped", "  one   two  ", 4, {"one", "two"}},
        {"the text's own line breaks are kept, an empty line too", "a b\n\nc", 10, {"a b", "", "c"}},
        {"a word wider than the width is cut", "go 0123456789AB end", 5, {"go", "01234", "56789", "AB", "end"}},
        {"a word exactly as wide fits", "abcde f", 5, {"abcde", "f"}},
        {"a width too small for one character still moves on", "abc", 0, {"a", "b", "c"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wrap_words(c.text, c.width, characters), c.expected);
    }
}

// A font whose capitals are twice as wide as the rest: the lines are measured, not counted.
TEST(WordWrap, MeasuresWithTheGivenWidths)
{
    const TextWidth wide_capitals = [](const std::string &text) {
        int width = 0;
        for (const char c : text)
            width += (c >= 'A' && c <= 'Z') ? 2 : 1;
        return width;
    };
    const std::vector<std::string> expected = {"ab cd", "AB", "CD ef"};
    EXPECT_EQ(wrap_words("ab cd AB CD ef", 7, wide_capitals), expected);
    for (const std::string &line : wrap_words("WIDE WORDS WRAP SOONER than small ones", 9, wide_capitals))
        EXPECT_LE(wide_capitals(line), 9) << line;
}

} // namespace
