// A line cut to its room: whole when it fits, otherwise the longest start that fits with
// "..." after it, in a font of equal widths and in one where some letters are wider.
#include <gtest/gtest.h>

#include "text_fit.h"

namespace {

// Every character one pixel wide: a text's width is its length.
int one_each(const std::string &text)
{
    return static_cast<int>(text.size());
}

// 'W' ten pixels wide, every other character two: where the cut falls depends on which
// letters come before it.
int wide_w(const std::string &text)
{
    int width = 0;
    for (char c : text)
        width += c == 'W' ? 10 : 2;
    return width;
}

} // namespace

TEST(CutToFit, TheWholeLineOrTheLongestStartThatFitsWithAnEllipsis)
{
    const struct {
        const char *name;
        std::string text;
        int (*width)(const std::string &);
        int room;
        std::string shown;
    } cases[] = {
        {"fits exactly", "abcdef", one_each, 6, "abcdef"},
        {"one pixel short", "abcdef", one_each, 5, "ab..."},
        {"the empty line", "", one_each, 0, ""},
        {"no room even for the ellipsis", "abcdef", one_each, 2, ""},
        {"room for the ellipsis alone", "abcdef", one_each, 3, "..."},
        {"a cut after a space drops it", "ab cd ef", one_each, 6, "ab..."},
        {"a cut in the middle of a word keeps the word's start", "ab cdef gh", one_each, 8, "ab cd..."},
        {"a cut after a separating dash drops it with its spaces", "news - reply code", one_each, 10, "news..."},
        {"a cut after a dash in a code drops the dash", "K3X9-QQM2-7R3M", one_each, 8, "K3X9..."},
        {"wide letters take more of the room", "aWWa", wide_w, 17, "a..."},
        {"narrow letters after a wide one", "Waaaaa", wide_w, 19, "Wa..."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cut_to_fit(c.text, c.width, c.room), c.shown) << c.name;
}

// For every room from none to the whole line: what is shown fits, and one character more
// of the line would not have.
TEST(CutToFit, WhatIsShownFitsAndIsTheLongestThatDoes)
{
    const std::string line = "The router stopped forwarding UDP port 4977 (the game keeps asking)";
    for (int room = 0; room <= wide_w(line); ++room) {
        SCOPED_TRACE("room " + std::to_string(room));
        const std::string shown = cut_to_fit(line, wide_w, room);
        EXPECT_LE(wide_w(shown), room);
        if (shown == line)
            continue;
        const std::size_t kept = shown.empty() ? 0 : shown.size() - 3;
        ASSERT_EQ(shown.substr(0, kept), line.substr(0, kept));
        // The characters up to the next one that is not a space or a dash, then the ellipsis.
        std::size_t next = kept;
        while (next < line.size() && (line[next] == ' ' || line[next] == '-'))
            ++next;
        if (shown.empty() && wide_w(ELLIPSIS) > room)
            continue;
        EXPECT_GT(wide_w(line.substr(0, next + 1) + ELLIPSIS), room) << "\"" << shown << "\" could have been longer";
    }
}
