// Cutting a line of words to its room.
#include "text_fit.h"

std::string cut_to_fit(const std::string &text, const TextWidth &width, int room)
{
    if (width(text) <= room)
        return text;
    // Each character more takes no less room in any font: the longest start that fits
    // is found by halving.
    std::size_t fits = 0, too_long = text.size();
    while (too_long - fits > 1) {
        const std::size_t middle = (fits + too_long) / 2;
        if (width(text.substr(0, middle) + ELLIPSIS) <= room)
            fits = middle;
        else
            too_long = middle;
    }
    std::string start = text.substr(0, fits);
    while (!start.empty() && (start.back() == ' ' || start.back() == '-'))
        start.pop_back();
    const std::string cut = start + ELLIPSIS;
    return width(cut) <= room ? cut : "";
}
