// The result screen in a real 640 x 480 window: where its texts stand, what is left
// empty, and which input ends its wait. Input is real X input sent through XTest.
// GoogleTest first: the X11 headers that come with AllegroGL define None as a macro.
#include <gtest/gtest.h>

#include "gl_window.h"
#include "misc.h"
#include "render.h"
#include "x_input.h"

#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const Rgb BACKGROUND = {40, 40, 40};
const Rgb TEXT_CELL = {0, 0, 0};
const Rgb WHITE = {255, 255, 255};

bool same(const Rgb &a, const Rgb &b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// Waits up to `limit` for a condition; true when it came.
bool wait_for(const std::function<bool()> &condition, std::chrono::milliseconds limit)
{
    const auto end = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The whole window as the X server shows it to the player, read once, y from the top.
class Frame {
public:
    explicit Frame(XInput &input) : pixels(input.shown()) {}
    Rgb at(int x, int y) const { return pixels[static_cast<size_t>(y) * SCREEN_W + x]; }

private:
    std::vector<Rgb> pixels;
};

// Where a text drawn centred on x with its top at y may put ink.
struct Box {
    int left, top, right, bottom;   // right and bottom exclusive
    bool holds(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

struct Text {
    std::string text;
    int centre_x, top;
};

const FONT *result_font() { return static_cast<const FONT *>(fontdat[FNT_RESULT_LARGE].dat); }

Box box_of(const Text &t)
{
    const int width = text_length(result_font(), t.text.c_str());
    const int left = t.centre_x - width / 2;
    return Box{left, t.top, left + width, t.top + text_height(result_font())};
}

struct Ink {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, count = 0;
    void add(int x, int y)
    {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        ++count;
    }
};

// Every pixel is the background or white ink; ink lies only in the boxes of the texts
// expected, and each of those holds ink centred on its x.
void expect_texts(const Frame &frame, const std::vector<Text> &texts)
{
    std::vector<Box> boxes;
    for (const Text &t : texts)
        boxes.push_back(box_of(t));
    std::vector<Ink> ink(texts.size());
    int stray = 0, tinted = 0;
    for (int y = 0; y < SCREEN_H; ++y) {
        for (int x = 0; x < SCREEN_W; ++x) {
            const Rgb c = frame.at(x, y);
            if (same(c, BACKGROUND))
                continue;
            // Allegro's default text mode paints each text's cell black: allowed only
            // inside the cells of the texts expected.
            if (same(c, TEXT_CELL)) {
                if (!std::any_of(boxes.begin(), boxes.end(), [&](const Box &b) { return b.holds(x, y); })
                    && stray++ == 0)
                    ADD_FAILURE() << "text cell outside every expected text at (" << x << ", " << y << ")";
                continue;
            }
            if (!same(c, WHITE)) {
                if (tinted++ == 0)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << c.r << ","
                                  << c.g << "," << c.b;
                continue;
            }
            bool placed = false;
            for (size_t i = 0; i < boxes.size() && !placed; ++i) {
                if (boxes[i].holds(x, y)) {
                    ink[i].add(x, y);
                    placed = true;
                }
            }
            if (!placed && stray++ == 0)
                ADD_FAILURE() << "ink outside every expected text at (" << x << ", " << y << ")";
        }
    }
    EXPECT_EQ(tinted, 0) << "pixels neither background nor white";
    EXPECT_EQ(stray, 0) << "ink pixels outside the expected texts";
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE("\"" + texts[i].text + "\"");
        ASSERT_GT(ink[i].count, 0) << "no ink";
        const int ink_centre = (ink[i].left + ink[i].right + 1) / 2;
        EXPECT_NEAR(ink_centre, texts[i].centre_x, 3);
        // The glyph cells start at the top; capitals and digits reach up near it.
        if (texts[i].text != "-") {
            EXPECT_LT(ink[i].top - texts[i].top, text_height(result_font()) / 3);
        }
    }
}

enum class Ending { KEY, MOUSE_BUTTON };

struct ResultCase {
    const char *name;
    int player1_score, player2_score, winner;
    const char *winner_line;   // nullptr: none expected
    Ending ending;
};

void PrintTo(const ResultCase &c, std::ostream *out) { *out << c.name; }

class ResultScreen : public ::testing::TestWithParam<ResultCase> {
protected:
    static void SetUpTestSuite()
    {
        open_test_window(640, 480);
        load_test_datafiles();
    }

    // Shows the result screen with a key already pressed and released, and ends it from a
    // second thread: first a check that the screen stays up, then the given input.
    void show_and_end(const ResultCase &c)
    {
        XInput input;
        input.move(SCREEN_W / 2, SCREEN_H / 2);

        // Something else on screen first, so the thread can tell when the result is up.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        show_frame();

        clear_keybuf();
        input.key(XK_space, true);
        input.key(XK_space, false);
        ASSERT_TRUE(wait_for([] { return keypressed() != 0; }, std::chrono::seconds(5)))
            << "the key pressed before the screen never reached the game";

        std::atomic<bool> returned(false), shown(false), left_early(false), input_sent(false);
        std::thread ender([&] {
            XInput own;
            shown = wait_for([&] { return same(own.shown(5, 5), BACKGROUND); },
                             std::chrono::seconds(10));
            // The screen must stay up while no new input comes.
            left_early = wait_for([&] { return returned.load(); }, std::chrono::milliseconds(300));
            input_sent = true;
            if (c.ending == Ending::KEY) {
                own.key(XK_a, true);
                own.key(XK_a, false);
                return;
            }
            own.button(1, true);
            // Held until the wait has seen it, as a player's click would be.
            wait_for([&] { return returned.load(); }, std::chrono::seconds(10));
            own.button(1, false);
        });
        write_result(c.player1_score, c.player2_score, c.winner);
        returned = true;
        ender.join();

        EXPECT_TRUE(shown) << "the result screen never reached the X server";
        EXPECT_FALSE(left_early) << "the screen went away before any new input";
        EXPECT_TRUE(input_sent) << "the wait ended before the new input was sent";
        if (c.ending == Ending::KEY) {
            EXPECT_TRUE(keypressed()) << "the key that ended the wait is left in the buffer";
        }
        clear_keybuf();
        ASSERT_TRUE(wait_for([] { return mouse_b == 0; }, std::chrono::seconds(5)));
    }
};

TEST_P(ResultScreen, DrawsTheScoresAndWaitsForNewInput)
{
    const ResultCase &c = GetParam();
    show_and_end(c);

    std::vector<Text> texts = {
        {"Player 1", 200, 190},
        {"Player 2", 440, 190},
        {"-", 320, 290},
        {std::to_string(c.player1_score), 200, 290},
        {std::to_string(c.player2_score), 440, 290},
    };
    if (c.winner_line)
        texts.push_back({c.winner_line, 320, 390});
    XInput input;
    const Frame frame(input);
    expect_texts(frame, texts);

    // The screen leaves the game's 3D state as it found it.
    GLint src = 0, dst = 0;
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_FOG));

    if (c.winner == 2 && c.player2_score == 1)
        save_screenshot("result", GL_BACK);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResultScreen,
    ::testing::Values(
        ResultCase{"SingleGameWonByPlayer2", 0, 1, 2, "PLAYER 2 WINS!", Ending::KEY},
        ResultCase{"MatchWonByPlayer1", 3, 2, 1, "PLAYER 1 WINS!", Ending::MOUSE_BUTTON},
        ResultCase{"StandingsWithoutWinner", 1, 1, -1, nullptr, Ending::MOUSE_BUTTON},
        ResultCase{"WinnerZeroIsNobody", 0, 0, 0, nullptr, Ending::KEY},
        ResultCase{"TwoDigitScoresCentred", 12, 10, -1, nullptr, Ending::KEY}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
