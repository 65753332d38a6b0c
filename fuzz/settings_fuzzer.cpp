// libFuzzer target over the config.txt reader: whatever bytes a player's file holds, the
// reader must not crash and must take exactly the settings a plain byte-by-byte reading of
// the rules gives, leaving every later one as it was.
#include "settings.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

namespace {

int Settings::*const FIELDS[] = {&Settings::fullscreen, &Settings::screen_width,
                                 &Settings::screen_height, &Settings::sound,
                                 &Settings::use_texturing, &Settings::use_mipmapping,
                                 &Settings::player2_computer};
const int COUNT = 7;

// What a reading of the file must give: for each setting in file order, whether a value
// was taken and which.
struct Expected {
    bool taken[COUNT] = {};
    int values[COUNT] = {};
};

// The first six settings take any number; the seventh, who plays player 2, only 0, 1 or 2.
bool takes(int position, int value)
{
    return position < 6 || (value >= 0 && value <= 2);
}

// Whitespace as the C locale knows it, the separator of the file's words.
bool is_space(uint8_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }

// The digits as an int, or false when they do not fit one. The range test compares the
// digits as text, so it shares nothing with the game's arithmetic.
bool digits_to_int(const uint8_t *digits, size_t count, bool negative, int &value)
{
    while (count > 1 && digits[0] == '0') {
        ++digits;
        --count;
    }
    const char *const limit = negative ? "2147483648" : "2147483647";
    const size_t limit_length = std::strlen(limit);
    if (count > limit_length ||
        (count == limit_length && std::memcmp(digits, limit, count) > 0))
        return false;
    const std::string text(reinterpret_cast<const char *>(digits), count);
    value = static_cast<int>(std::strtoll(text.c_str(), nullptr, 10) * (negative ? -1 : 1));
    return true;
}

// The reading rules applied to the bytes one at a time: seven pairs of a word, thrown
// away, and a decimal number with an optional sign; the first pair without a word or
// without a number that fits an int ends the reading. A number the setting does not take
// is passed over.
Expected read_by_rules(const uint8_t *data, size_t size)
{
    Expected expected;
    size_t i = 0;
    const auto skip_space = [&] {
        while (i < size && is_space(data[i]))
            ++i;
    };
    for (int position = 0; position < COUNT; ++position) {
        skip_space();
        if (i == size)
            return expected;
        while (i < size && !is_space(data[i]))
            ++i;
        skip_space();
        bool negative = false;
        if (i < size && (data[i] == '+' || data[i] == '-'))
            negative = data[i++] == '-';
        const size_t first_digit = i;
        while (i < size && is_digit(data[i]))
            ++i;
        int value;
        if (i == first_digit || !digits_to_int(data + first_digit, i - first_digit, negative, value))
            return expected;
        expected.taken[position] = takes(position, value);
        expected.values[position] = value;
    }
    return expected;
}

void fail(const char *what, int position, int got, int wanted)
{
    std::fprintf(stderr, "%s: setting %d is %d, should be %d\n", what, position + 1, got, wanted);
    std::abort();
}

// Reads the bytes over a starting state and checks every setting against the rules.
void check_reading(const std::string &text, const Expected &expected, const Settings &start,
                   const char *what)
{
    Settings settings = start;
    std::istringstream in(text);
    read_settings(in, settings);
    for (int i = 0; i < COUNT; ++i) {
        const int wanted = expected.taken[i] ? expected.values[i] : start.*FIELDS[i];
        if (settings.*FIELDS[i] != wanted)
            fail(what, i, settings.*FIELDS[i], wanted);
    }
}

// Values no file in the corpus is likely to hold, so a setting that was not taken cannot
// pass for one that was.
Settings marked_settings()
{
    Settings marked;
    for (int i = 0; i < COUNT; ++i)
        marked.*FIELDS[i] = -7000001 - i;
    return marked;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    const Expected expected = read_by_rules(data, size);
    check_reading(text, expected, Settings{}, "over the defaults");
    check_reading(text, expected, marked_settings(), "over marked values");
    return 0;
}
