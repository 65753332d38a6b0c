// The editing rules of a line of text.
#include "text_field.h"

namespace {

bool printable(char c)
{
    return c >= ' ' && c <= '~';
}

bool blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

bool TextField::type(const std::string &characters)
{
    const std::size_t before = text.size();
    for (const char c : characters) {
        if (text.size() >= limit)
            break;
        if (printable(c))
            text += c;
    }
    return text.size() != before;
}

bool TextField::erase()
{
    if (text.empty())
        return false;
    text.pop_back();
    return true;
}

bool TextField::paste(const std::string &clip)
{
    // A selection copied from a chat often carries a line break or spaces around the code.
    std::string::size_type first = 0, end = clip.size();
    while (first < end && blank(clip[first]))
        ++first;
    const std::string::size_type line_end = clip.find_first_of("\r\n", first);
    if (line_end != std::string::npos)
        end = line_end;
    while (end > first && blank(clip[end - 1]))
        --end;
    return type(clip.substr(first, end - first));
}
