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

// A selection copied from a chat often carries a line break or spaces around the code:
// the first line that has text, trimmed, its control characters dropped.
std::string pasted_line(const std::string &clip)
{
    std::string::size_type first = 0, end = clip.size();
    while (first < end && blank(clip[first]))
        ++first;
    const std::string::size_type line_end = clip.find_first_of("\r\n", first);
    if (line_end != std::string::npos)
        end = line_end;
    while (end > first && blank(clip[end - 1]))
        --end;
    std::string line;
    for (std::string::size_type i = first; i < end; ++i)
        if (printable(clip[i]))
            line += clip[i];
    return line;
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
    if (text.size() == before)
        return false;
    note.clear();
    return true;
}

bool TextField::erase()
{
    if (text.empty())
        return false;
    text.pop_back();
    note.clear();
    return true;
}

bool TextField::paste(const std::string &clip)
{
    const std::string line = pasted_line(clip);
    if (text.size() + line.size() > limit) {
        refuse_paste();
        return false;
    }
    return type(line);
}

void TextField::refuse_paste()
{
    const std::size_t room = limit - text.size();
    note = "The pasted text is longer than the field: nothing was pasted (room for " +
           std::to_string(room) + (room == 1 ? " character)" : " characters)");
}
