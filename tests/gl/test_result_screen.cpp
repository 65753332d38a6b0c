// The result screen in a real 640 x 480 window: where its texts stand, what is left
// empty, and which input ends its wait. Input is real X input sent through XTest.
// GoogleTest first: the X11 headers that come with AllegroGL define None as a macro.
#include <gtest/gtest.h>

#include "card_on_screen.h"
#include "gl_window.h"
#include "within.h"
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

const FONT *result_font() { return font_of(test_context(), FNT_RESULT_LARGE); }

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

// What the player did just before the screen came up: a key tapped in the game, or the
// left button pressed and still held. Neither is a press made on the result screen.
enum class Before { KEY_TAPPED, BUTTON_HELD };

struct ResultCase {
    const char *name;
    int player1_score, player2_score, winner;
    const char *winner_line;   // nullptr: none expected
    Before before;
    Ending ending;
};

void PrintTo(const ResultCase &c, std::ostream *out) { *out << c.name; }

Context &ctx() { return test_context(); }

class ResultWait : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        open_test_window(640, 480);
        load_test_datafiles();
    }

    void SetUp() override
    {
        XInput input;
        input.move(SCREEN_W / 2, SCREEN_H / 2);
        // Something else on screen first, so the player can tell when the result is up.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        show_frame(ctx());
    }

    // Shows the result screen on this thread while `play` plays the player on a thread of
    // its own, with its own X connection. Should the screen still stand 10 s after the
    // player is done, it is left, and show_result says so by returning false.
    bool show_while_played(int player1_score, int player2_score, int winner,
                           const std::function<void(XInput &)> &play)
    {
        std::atomic<bool> give_up(false);
        std::thread player([&] {
            XInput own;
            play(own);
            give_up = !within([&] { return returned.load(); }, std::chrono::seconds(10));
        });
        const bool dismissed =
            show_result(ctx(), player1_score, player2_score, winner, [&] { return give_up.load(); });
        sent_before_return = input_sent.load();
        returned = true;
        player.join();
        return dismissed;
    }

    // Whether the result screen shows on the X server: its background in the corner.
    static bool result_shown(XInput &input) { return same(input.shown(5, 5), BACKGROUND); }

    // Taps a key of the X server's keyboard.
    static void tap(XInput &input, KeySym sym)
    {
        input.key(sym, true);
        input.key(sym, false);
    }

    std::atomic<bool> returned{false};
    // Set by the player just before it sends the input that is to end the screen; whether
    // it was set when the screen returned.
    std::atomic<bool> input_sent{false};
    bool sent_before_return = false;
};

class ResultScreen : public ResultWait, public ::testing::WithParamInterface<ResultCase> {
protected:
    // Shows the result screen after the case's input from before it, and ends it from the
    // player's thread: first a check that the screen stays up, then the case's new input.
    void show_and_end(const ResultCase &c)
    {
        XInput input;
        if (c.before == Before::KEY_TAPPED) {
            clear_keybuf();
            tap(input, XK_space);
            ASSERT_TRUE(within([] { return keypressed() != 0; }, std::chrono::seconds(5)))
                << "the key pressed before the screen never reached the game";
        } else {
            input.button(1, true);
            ASSERT_TRUE(within([] { return (mouse_b & 1) != 0; }, std::chrono::seconds(5)))
                << "the button pressed before the screen never reached the game";
        }

        bool shown = false, left_early = false;
        const bool dismissed = show_while_played(c.player1_score, c.player2_score, c.winner, [&](XInput &own) {
            shown = within([&] { return result_shown(own); }, std::chrono::seconds(10));
            // The screen must stay up while no new input comes.
            left_early = within([&] { return returned.load(); }, std::chrono::milliseconds(300));
            if (c.before == Before::BUTTON_HELD)
                own.button(1, false);
            input_sent = true;
            if (c.ending == Ending::KEY) {
                tap(own, XK_a);
                return;
            }
            own.button(1, true);
            // Held until the wait has seen it, as a player's click would be.
            within([&] { return returned.load(); }, std::chrono::seconds(10));
            own.button(1, false);
        });

        EXPECT_TRUE(shown) << "the result screen never reached the X server";
        EXPECT_FALSE(left_early) << "the screen went away before any new input";
        EXPECT_TRUE(dismissed) << "the screen was never dismissed";
        EXPECT_TRUE(sent_before_return) << "the wait ended before the new input was sent";
        // The reading that ended the wait holds the very press the player made.
        if (c.ending == Ending::KEY) {
            EXPECT_TRUE(ctx().input.pressed(KEY_A)) << "the screen did not end on the key sent";
        } else {
            EXPECT_TRUE(ctx().input.clicked(BUTTON_LEFT)) << "the screen did not end on the click sent";
        }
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
        ResultCase{"SingleGameWonByPlayer2", 0, 1, 2, "PLAYER 2 WINS!", Before::KEY_TAPPED, Ending::KEY},
        ResultCase{"MatchWonByPlayer1", 3, 2, 1, "PLAYER 1 WINS!", Before::BUTTON_HELD, Ending::MOUSE_BUTTON},
        ResultCase{"StandingsWithoutWinner", 1, 1, -1, nullptr, Before::KEY_TAPPED, Ending::MOUSE_BUTTON},
        ResultCase{"WinnerZeroIsNobody", 0, 0, 0, nullptr, Before::BUTTON_HELD, Ending::KEY},
        ResultCase{"TwoDigitScoresCentred", 12, 10, -1, nullptr, Before::KEY_TAPPED, Ending::KEY}),
    [](const auto &info) { return std::string(info.param.name); });

// F1 shows the controls card over the result screen and ESC hides it again. Both keys are
// the card's: neither dismisses the screen, which is drawn again as the card comes and
// goes, and the next key pressed dismisses it.
TEST_F(ResultWait, TheControlsCardComesAndGoesOverItAndItsKeysDismissNothing)
{
    bool shown = false, card_up = false, left_on_f1 = false, card_down = false, left_on_esc = false;
    const bool dismissed = show_while_played(1, 0, -1, [&](XInput &own) {
        shown = within([&] { return result_shown(own); }, std::chrono::seconds(10));
        tap(own, XK_F1);
        card_up = within([&] { return card_on_screen(own); }, std::chrono::seconds(10));
        left_on_f1 = returned.load();
        tap(own, XK_Escape);
        card_down = within([&] { return !card_on_screen(own) && result_shown(own); },
                             std::chrono::seconds(10));
        left_on_esc = within([&] { return returned.load(); }, std::chrono::milliseconds(300));
        tap(own, XK_a);
    });
    EXPECT_TRUE(shown) << "the result screen never reached the X server";
    EXPECT_TRUE(card_up) << "F1 did not bring the card up over the result";
    EXPECT_FALSE(left_on_f1) << "F1 dismissed the result screen";
    EXPECT_TRUE(card_down) << "ESC did not take the card away from the result";
    EXPECT_FALSE(left_on_esc) << "the ESC that hid the card dismissed the result screen";
    EXPECT_TRUE(dismissed) << "the key after the card did not dismiss the screen";
    EXPECT_TRUE(ctx().input.pressed(KEY_A));
    EXPECT_FALSE(ctx().card.shown);
}

} // namespace
