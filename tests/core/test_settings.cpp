// config.txt: the reader's rules by position, and the writer's canonical file and the
// reason it gives when it cannot write.
#include "settings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// expected lists all seven settings, not only those the text reaches, so a case that stops early
// also pins what the reader must leave alone.
struct ReadCase {
    const char *what;
    const char *text;
    Settings expected;
};

// Arguments follow the order of the lines in the file. They are plain ints because the reader's
// cases put numbers such as 1024, 7 or -1 into the first setting.
Settings make(int fullscreen, int width, int height, int sound, int texturing, int mipmapping,
              int player2 = 0)
{
    Settings s;
    s.fullscreen = fullscreen;
    s.screen_width = width;
    s.screen_height = height;
    s.sound = sound;
    s.use_texturing = texturing;
    s.use_mipmapping = mipmapping;
    s.player2_computer = player2;
    return s;
}

// Comparing two Settings through this text makes a failure print all seven values side by side. A
// setting left out here would go unchecked by the tests that compare this way.
std::string describe(const Settings &s)
{
    std::ostringstream out;
    out << s.fullscreen << " " << s.screen_width << " " << s.screen_height << " " << s.sound
        << " " << s.use_texturing << " " << s.use_mipmapping << " " << s.player2_computer;
    return out.str();
}

// A file that cannot be opened comes back as an empty string, the same as an empty file.
std::string slurp(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// Compared byte for byte with what the writer produces, key spelling and final newline included.
const char *const DEFAULT_FILE =
    "[FULLSCREEEN] 1\n[SCREENWIDTH] 800\n[SCREENHEIGHT] 600\n"
    "[SOUND_ON] 1\n[USE_TEXTURING] 1\n[USE_MIPMAPPED_TEXTURES] 0\n[PLAYER2_COMPUTER] 0\n";

} // namespace

// Key and number are taken in turn, whatever the key says. With "800px" the width becomes 800 and
// "px" is taken as the next key; "[SCREENHEIGHT]" then stands where a number belongs, so reading
// stops. Height stays 600 and sound stays 1, although the file goes on to give 480 and 0.
TEST(SettingsReader, TakesValuesByPositionAndStopsAtTheFirstUnreadableNumber)
{
    const Settings defaults;
    const ReadCase cases[] = {
        {"empty file", "", defaults},
        {"canonical file", "[FULLSCREEEN] 0\n[SCREENWIDTH] 1024\n[SCREENHEIGHT] 768\n"
                           "[SOUND_ON] 0\n[USE_TEXTURING] 0\n[USE_MIPMAPPED_TEXTURES] 1\n"
                           "[PLAYER2_COMPUTER] 2\n",
         make(0, 1024, 768, 0, 0, 1, 2)},
        {"a file of the six older settings", "[FULLSCREEEN] 0\n[SCREENWIDTH] 1024\n[SCREENHEIGHT] 768\n"
                                             "[SOUND_ON] 0\n[USE_TEXTURING] 0\n[USE_MIPMAPPED_TEXTURES] 1\n",
         make(0, 1024, 768, 0, 0, 1, 0)},
        {"first line only", "[FULLSCREEEN] 0\n", make(0, 800, 600, 1, 1, 0)},
        {"keys are never compared", "[SCREENWIDTH] 1024\n", make(1024, 800, 600, 1, 1, 0)},
        {"all on one line", "a 0 b 640 c 480 d 0 e 0 f 1 g 1", make(0, 640, 480, 0, 0, 1, 1)},
        {"tabs and CRLF", "k\t0\r\nk\t\t640\r\nk 480\r\nk 1\r\nk 1\r\nk 0\r\n",
         make(0, 640, 480, 1, 1, 0)},
        {"letters after a number become the next key",
         "[FULLSCREEEN] 0\n[SCREENWIDTH] 800px\n[SCREENHEIGHT] 480\n[SOUND_ON] 0\n",
         make(0, 800, 600, 1, 1, 0)},
        {"hex is decimal up to the x", "k 0\nk 0x400\nk 480\nk 0\n", make(0, 0, 600, 1, 1, 0)},
        {"a word where a number belongs", "k 0\nk 640\nk 480\nk yes\nk 0\nk 1\n",
         make(0, 640, 480, 1, 1, 0)},
        {"signs", "k -1\nk +640\nk -0\nk 0\nk 1\nk 0\n", make(-1, 640, 0, 0, 1, 0)},
        {"a sign without digits", "k 0\nk -x 5\n", make(0, 800, 600, 1, 1, 0)},
        {"leading zeros", "k 007\n", make(7, 800, 600, 1, 1, 0)},
        {"int limits", "k 2147483647\nk -2147483648\n", make(2147483647, -2147483647 - 1, 600, 1, 1, 0)},
        {"too large for an int", "k 0\nk 2147483648\nk 480\n", make(0, 800, 600, 1, 1, 0)},
        {"too small for an int", "k 0\nk -2147483649\nk 480\n", make(0, 800, 600, 1, 1, 0)},
        {"far too large", "k 0\nk 99999999999999999999999\nk 480\n", make(0, 800, 600, 1, 1, 0)},
        {"file ends after a key", "k 0\nk", make(0, 800, 600, 1, 1, 0)},
        {"lines after the seventh are ignored", "k 0\nk 1\nk 2\nk 3\nk 4\nk 5\nk 2\nk 1\n",
         make(0, 1, 2, 3, 4, 5, 2)},
    };
    for (const ReadCase &c : cases) {
        std::istringstream in(c.text);
        // A fresh Settings for each case, so whatever the reader doesn't reach still shows its
        // default.
        Settings read;
        read_settings(in, read);
        EXPECT_EQ(describe(read), describe(c.expected)) << c.what;
    }
}

// Who plays player 2 is one of three choices: a number that reads but is none of them
// leaves the setting as it was, here the computer (easy) rather than the default person.
TEST(SettingsReader, Player2TakesOnlyItsThreeChoices)
{
    struct Case {
        const char *seventh;
        int expected;
    };
    const Case cases[] = {
        {"0", 0}, {"1", 1}, {"2", 2}, {"+2", 2}, {"002", 2},
        {"3", 1}, {"-1", 1}, {"2147483647", 1}, {"-2147483648", 1},
        {"two", 1}, {"", 1}, {"99999999999", 1},
    };
    for (const Case &c : cases) {
        // The six values before the seventh all differ from the defaults, so a refused seventh is
        // also shown not to undo them.
        std::istringstream in(std::string("k 0\nk 640\nk 480\nk 0\nk 0\nk 1\n[PLAYER2_COMPUTER] ") +
                              c.seventh + "\n");
        Settings read;
        // Starting from 1 tells a refused value from a reset: "3" must leave 1, where falling back
        // to the default would give 0.
        read.player2_computer = 1;
        read_settings(in, read);
        EXPECT_EQ(describe(read), describe(make(0, 640, 480, 0, 0, 1, c.expected)))
            << "seventh value \"" << c.seventh << "\"";
    }
}

TEST(SettingsReader, MissingFileKeepsTheDefaults)
{
    // None of these equals its default, so a reader that reset the settings when the file won't
    // open would be caught.
    Settings s = make(0, 1, 2, 3, 4, 5, 2);
    read_settings_file("/nonexistent/config.txt", s);
    EXPECT_EQ(describe(s), describe(make(0, 1, 2, 3, 4, 5, 2)));
}

// Gives each test its own empty directory. config.txt is only named here, not created; a test puts
// in place whatever it needs.
class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/rovodoruvo-settings-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        path = dir + "/config.txt";
    }
    void TearDown() override
    {
        // The directory must be empty before rmdir can take it. remove also takes an empty
        // directory, and a symbolic link rather than what it points to, so it clears the obstacles
        // the tests leave here.
        std::remove(path.c_str());
        std::remove((path + ".tmp").c_str());
        rmdir(dir.c_str());
    }
    std::string dir, path;
};

TEST_F(SettingsFile, WritesTheCanonicalSevenLinesOverAnyLayout)
{
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // reader opens the file.
    std::ofstream(path) << "k 0 k 1024 k 768 k 0 k 0 k 1 k 2 and some trailing words\n";
    Settings s;
    read_settings_file(path.c_str(), s);
    ASSERT_TRUE(write_settings_file(path.c_str(), s));
    EXPECT_EQ(slurp(path), "[FULLSCREEEN] 0\n[SCREENWIDTH] 1024\n[SCREENHEIGHT] 768\n"
                           "[SOUND_ON] 0\n[USE_TEXTURING] 0\n[USE_MIPMAPPED_TEXTURES] 1\n"
                           "[PLAYER2_COMPUTER] 2\n");
    EXPECT_NE(access((path + ".tmp").c_str(), F_OK), 0) << "temporary file left behind";

    ASSERT_TRUE(write_settings_file(path.c_str(), Settings()));
    EXPECT_EQ(slurp(path), DEFAULT_FILE);

    // Every value starts away from its default, so a match below can only come from reading the
    // written file back.
    Settings back = make(9, 9, 9, 9, 9, 9, 1);
    read_settings_file(path.c_str(), back);
    EXPECT_EQ(describe(back), describe(Settings()));
}

TEST_F(SettingsFile, AFullDiskLeavesTheOldFileWhole)
{
    // /dev/full takes the open but fails every write: the temporary file is the one
    // that cannot be written, and the rename never happens.
    const std::string before = "[FULLSCREEEN] 0\n";
    std::ofstream(path) << before;
    // The link sits at the name the writer uses for its temporary file, path plus ".tmp", so
    // opening that name leads to the device.
    ASSERT_EQ(symlink("/dev/full", (path + ".tmp").c_str()), 0);
    errno = 0;
    const bool written = write_settings_file(path.c_str(), Settings());
    // Saved straight after the call, before the checks and their messages can run anything that
    // changes errno.
    const int error = errno;
    EXPECT_FALSE(written);
    EXPECT_EQ(error, ENOSPC) << std::strerror(error);
    EXPECT_EQ(slurp(path), before);
}

// A directory where the writer works fails whoever runs the game, root included: in
// place of config.txt the rename fails, in place of the temporary file the open does.
// Either way the reason is left in errno for the player's message.
TEST_F(SettingsFile, ADirectoryInTheWayIsReportedAndLeavesTheOldFileWhole)
{
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    errno = 0;
    bool written = write_settings_file(path.c_str(), Settings());
    int error = errno;
    EXPECT_FALSE(written);
    EXPECT_EQ(error, EISDIR) << std::strerror(error);
    // Here the temporary file could be written and only the rename failed, so the writer has to
    // remove it itself.
    EXPECT_NE(access((path + ".tmp").c_str(), F_OK), 0) << "temporary file left behind";
    // Clears the name for the second half, where config.txt is an ordinary file and the directory
    // stands at the temporary name instead.
    ASSERT_EQ(rmdir(path.c_str()), 0);

    const std::string before = "[FULLSCREEEN] 0\n";
    std::ofstream(path) << before;
    ASSERT_EQ(mkdir((path + ".tmp").c_str(), 0755), 0);
    errno = 0;
    written = write_settings_file(path.c_str(), Settings());
    error = errno;
    EXPECT_FALSE(written);
    EXPECT_EQ(error, EISDIR) << std::strerror(error);
    EXPECT_EQ(slurp(path), before);
}
