// Sentences broken into lines that fit a width.
#include "word_wrap.h"

#include <algorithm>
#include <cstddef>

namespace {

// The longest head of a word that fits the width, at least one character, so that the
// breaking always moves on.
std::size_t fitting_head(const std::string &word, int width, const TextWidth &measure)
{
    std::size_t length = word.size();
    while (length > 1 && measure(word.substr(0, length)) > width)
        --length;
    return length;
}

// One paragraph (no line breaks in it) into lines, added to lines.
void wrap_paragraph(const std::string &paragraph, int width, const TextWidth &measure,
                    std::vector<std::string> &lines)
{
    std::string line;
    std::size_t from = 0;
    for (;;) {
        from = paragraph.find_first_not_of(' ', from);
        if (from == std::string::npos)
            break;
        const std::size_t end = std::min(paragraph.find(' ', from), paragraph.size());
        std::string word = paragraph.substr(from, end - from);
        from = end;
        const std::string joined = line.empty() ? word : line + " " + word;
        if (measure(joined) <= width) {
            line = joined;
            continue;
        }
        if (!line.empty())
            lines.push_back(line);
        // A word too wide for a line of its own is cut into lines that are.
        while (word.size() > 1 && measure(word) > width) {
            const std::size_t head = fitting_head(word, width, measure);
            lines.push_back(word.substr(0, head));
            word.erase(0, head);
        }
        line = word;
    }
    lines.push_back(line);
}

} // namespace

std::vector<std::string> wrap_words(const std::string &text, int width, const TextWidth &measure)
{
    std::vector<std::string> lines;
    if (text.empty())
        return lines;
    std::size_t from = 0;
    for (;;) {
        const std::size_t end = std::min(text.find('\n', from), text.size());
        wrap_paragraph(text.substr(from, end - from), width, measure, lines);
        if (end == text.size())
            return lines;
        from = end + 1;
    }
}
