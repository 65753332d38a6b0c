// config.txt: seven settings read by position and written back in canonical form.
#include "settings.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <istream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The keys as the game writes them; when reading only their count matters.
const char *const KEYS[] = {"[FULLSCREEEN]", "[SCREENWIDTH]", "[SCREENHEIGHT]",
                            "[SOUND_ON]", "[USE_TEXTURING]", "[USE_MIPMAPPED_TEXTURES]",
                            "[PLAYER2_COMPUTER]"};

// The settings in file order, beside their keys.
int Settings::*const FIELDS[] = {&Settings::fullscreen, &Settings::screen_width,
                                 &Settings::screen_height, &Settings::sound,
                                 &Settings::use_texturing, &Settings::use_mipmapping,
                                 &Settings::player2_computer};

// The values each setting takes, beside its key. The first six take any number, as they
// always have; who plays player 2 is one of three choices.
struct Range {
    int lowest, highest;
};
const Range ANY = {INT_MIN, INT_MAX};
const Range RANGES[] = {ANY, ANY, ANY, ANY, ANY, ANY, {0, PLAYER2_CHOICES - 1}};

const int SETTING_COUNT = static_cast<int>(std::size(KEYS));
static_assert(std::size(FIELDS) == std::size(KEYS) && std::size(RANGES) == std::size(KEYS),
              "one key, one field and one range per setting");

// A decimal integer with an optional sign; the first character that is not a digit
// stays in the stream for the next word. No digit, or a number too large for an int,
// and the read fails.
bool read_int(std::istream &in, int &value)
{
    in >> std::ws;
    bool negative = false;
    if (in.peek() == '+' || in.peek() == '-')
        negative = in.get() == '-';
    long long number = 0;
    bool any_digit = false;
    for (int c = in.peek(); c >= '0' && c <= '9'; c = in.peek()) {
        in.get();
        any_digit = true;
        number = number * 10 + (c - '0');
        if (number > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    if (!any_digit)
        return false;
    if (negative)
        number = -number;
    if (number > INT_MAX || number < INT_MIN)
        return false;
    value = static_cast<int>(number);
    return true;
}

bool write_all(int fd, const std::string &text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The canonical lines: key, one space, the value in decimal, a line end.
std::string settings_text(const Settings &settings)
{
    std::string text;
    for (int i = 0; i < SETTING_COUNT; ++i)
        text += std::string(KEYS[i]) + " " + std::to_string(settings.*FIELDS[i]) + "\n";
    return text;
}

} // namespace

void read_settings(std::istream &in, Settings &settings)
{
    for (int i = 0; i < SETTING_COUNT; ++i) {
        std::string key;
        if (!(in >> key))
            return;
        int value;
        if (!read_int(in, value))
            return;
        if (value >= RANGES[i].lowest && value <= RANGES[i].highest)
            settings.*FIELDS[i] = value;
    }
}

void read_settings_file(const char *path, Settings &settings)
{
    std::ifstream in(path);
    if (in)
        read_settings(in, settings);
}

bool write_settings_file(const char *path, const Settings &settings)
{
    // The new content goes into a file beside the old one and replaces it in one
    // rename, so a full disk or a crash half way leaves the player's file whole.
    const std::string temp = std::string(path) + ".tmp";
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0)
        return false;
    const bool written = write_all(fd, settings_text(settings)) && fsync(fd) == 0;
    const int write_error = errno;
    const bool closed = close(fd) == 0;
    if (written && closed && std::rename(temp.c_str(), path) == 0)
        return true;
    // The player is told why: the first step that failed gives the reason.
    const int error = written ? errno : write_error;
    std::remove(temp.c_str());
    errno = error;
    return false;
}
