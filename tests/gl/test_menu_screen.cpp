// The main menu in a real 800 x 600 window, played with real X input sent through XTest
// from a second thread: what each click chooses, and the last frame shown before it,
// pixel for pixel.
// GoogleTest first: the X11 headers that come with AllegroGL define None as a macro.
#include <gtest/gtest.h>

#include "gl_window.h"
#include "menu.h"
#include "misc.h"
#include "render.h"
#include "x_input.h"

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

const Rgb WHITE = {255, 255, 255}, BLACK = {0, 0, 0}, GREY = {100, 100, 100};

bool same(const Rgb &a, const Rgb &b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

std::string str(const Rgb &c)
{
    return std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b);
}

Rgb rgb_of(BITMAP *bmp, int x, int y)
{
    const int c = getpixel(bmp, x, y);
    return Rgb{getr32(c), getg32(c), getb32(c)};
}

// Allegro takes the first pointer motion it sees for a step from the middle of the
// window, then puts the X pointer where it thinks it is; from then on the two agree.
void settle_pointer(XInput &input)
{
    for (int tries = 0; tries < 100; ++tries) {
        input.move(SCREEN_W / 2 + tries % 2, SCREEN_H / 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (mouse_x == SCREEN_W / 2 + tries % 2 && mouse_y == SCREEN_H / 2)
            return;
    }
    throw std::runtime_error("Allegro's pointer never followed the X pointer");
}

// Waits until a shown frame has the game's pointer drawn at window position (x, y).
void wait_for_pointer(XInput &input, int x, int y)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!(same(input.shown(x, y), WHITE) && same(input.shown(x - 3, y), BLACK) &&
             same(input.shown(x + 3, y), BLACK) && same(input.shown(x, y - 3), BLACK))) {
        if (std::chrono::steady_clock::now() > end)
            throw std::runtime_error("the pointer was never shown there");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

class MenuScreen : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        open_test_window(800, 600);
        load_test_datafiles();
    }

    void SetUp() override
    {
        picture = static_cast<BITMAP *>(imagedat[IMG_MENU].dat);
        logo = static_cast<BITMAP *>(imagedat[IMG_TITLE_LOGO].dat);
        x_s = SCREEN_W / 2 - picture->w / 2;
        y_s = SCREEN_H / 2 - picture->h / 2;
        background = rgb_of(picture, 0, 0);
        settle_pointer(input);
    }

    // Runs the menu while a second thread plays the player's gesture on the test's own
    // X connection. The button the gesture pressed last stays held until menu() has
    // returned, as a player holds it until the game reacts.
    template <typename Gesture>
    menu_choice menu_played_by(Gesture gesture)
    {
        std::string failure;
        std::thread player([&] {
            try {
                gesture();
            } catch (const std::exception &e) {
                failure = e.what();
            }
        });
        // menu() runs until it sees a click; were the input lost it would run for ever.
        alarm(60);
        const menu_choice choice = menu();
        alarm(0);
        player.join();
        for (unsigned b : {1u, 2u, 3u})
            input.button(b, false);
        EXPECT_EQ(failure, "");
        return choice;
    }

    // Moves onto picture position (x, y), waits until the menu shows the pointer there,
    // and presses the left button.
    menu_choice click_at(int x, int y)
    {
        return menu_played_by([=] {
            input.move(x_s + x, y_s + y);
            wait_for_pointer(input, x_s + x, y_s + y);
            input.button(1, true);
        });
    }

    Rgb at(const std::vector<Rgb> &frame, int x, int y) const
    {
        return frame[static_cast<size_t>(y) * SCREEN_W + x];
    }

    // Used by one thread at a time: the player thread while menu() runs, the test's
    // main thread after it has returned.
    XInput input;
    BITMAP *picture = nullptr, *logo = nullptr;
    int x_s = 0, y_s = 0;
    Rgb background{};
};

bool on_rectangle(int x, int y, int x1, int y1, int x2, int y2)
{
    const bool inside = x >= x1 && x <= x2 && y >= y1 && y <= y2;
    return inside && (x == x1 || x == x2 || y == y1 || y == y2);
}

} // namespace

TEST_F(MenuScreen, EachItemChosenByALeftClickWithTheLastFrameDrawnAsThePlayerSawIt)
{
    for (const MenuItem &item : MENU_ITEMS) {
        const int px = (item.hot_x1 + item.hot_x2) / 2, py = (item.hot_y1 + item.hot_y2) / 2;
        EXPECT_EQ(click_at(px, py), item.result);
        SCOPED_TRACE("item " + std::to_string(item.result));

        const std::vector<Rgb> frame = input.shown();
        const int pointer_x = x_s + px, pointer_y = y_s + py;
        auto near_pointer = [&](int x, int y) {
            return std::abs(x - pointer_x) <= 3 && std::abs(y - pointer_y) <= 3;
        };

        // The picture, its masked pixels showing the background, the outline in white
        // over it, one pixel outside the hot area (best of five: on its side columns).
        int wrong = 0;
        for (int y = 0; y < picture->h; ++y) {
            for (int x = 0; x < picture->w; ++x) {
                if (near_pointer(x_s + x, y_s + y))
                    continue;
                const bool masked = getpixel(picture, x, y) == bitmap_mask_color(picture);
                Rgb want = masked ? background : rgb_of(picture, x, y);
                if (on_rectangle(x, y, item.box_x1, item.box_y1, item.box_x2, item.box_y2))
                    want = WHITE;
                if (!same(at(frame, x_s + x, y_s + y), want) && ++wrong <= 5)
                    ADD_FAILURE() << "picture pixel " << x << ", " << y << ": "
                                  << str(at(frame, x_s + x, y_s + y)) << " not " << str(want);
            }
        }
        EXPECT_EQ(wrong, 0);

        // The pointer: a white dot of radius 2 in a black ring of radius 3.
        EXPECT_TRUE(same(at(frame, pointer_x, pointer_y), WHITE));
        EXPECT_TRUE(same(at(frame, pointer_x + 2, pointer_y), WHITE));
        EXPECT_TRUE(same(at(frame, pointer_x - 3, pointer_y), BLACK));
        EXPECT_TRUE(same(at(frame, pointer_x, pointer_y + 3), BLACK));
    }
}

TEST_F(MenuScreen, BackgroundLogoAndVersionLineAroundThePicture)
{
    ASSERT_EQ(click_at(MENU_ITEMS[3].hot_x1, MENU_ITEMS[3].hot_y1), CHOICE_EXIT);
    const std::vector<Rgb> frame = input.shown();

    EXPECT_TRUE(same(at(frame, 0, SCREEN_H / 2), background)) << str(at(frame, 0, SCREEN_H / 2));
    EXPECT_TRUE(same(at(frame, x_s - 1, y_s), background));
    EXPECT_TRUE(same(at(frame, 0, SCREEN_H - 1), background));
    EXPECT_TRUE(same(at(frame, SCREEN_W - 1, SCREEN_H / 2), background));

    // The logo fills the bottom-right corner.
    int wrong_logo = 0;
    for (int y = 0; y < logo->h; ++y) {
        for (int x = 0; x < logo->w; ++x) {
            const bool masked = getpixel(logo, x, y) == bitmap_mask_color(logo);
            const Rgb want = masked ? background : rgb_of(logo, x, y);
            if (!same(at(frame, SCREEN_W - logo->w + x, SCREEN_H - logo->h + y), want))
                ++wrong_logo;
        }
    }
    EXPECT_EQ(wrong_logo, 0);

    // "Version 1.01" in grey, ending at SCREEN_W - 2 on the top row, in Allegro's
    // default text mode: the glyphs' cells filled with colour 0.
    FONT *const small = static_cast<FONT *>(fontdat[FNT_MENU_SMALL].dat);
    const int width = text_length(small, "Version 1.01"), height = text_height(small);
    int grey = 0, other = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = SCREEN_W - 2 - width; x < SCREEN_W - 2; ++x) {
            const Rgb c = at(frame, x, y);
            if (same(c, GREY))
                ++grey;
            else if (!same(c, BLACK))
                ++other;
        }
        for (int x = SCREEN_W - 2; x < SCREEN_W; ++x)
            EXPECT_TRUE(same(at(frame, x, y), background)) << "right of the version line";
    }
    EXPECT_GT(grey, width) << "too little grey for a line of text";
    EXPECT_EQ(other, 0);
    EXPECT_TRUE(same(at(frame, SCREEN_W - 2 - width - 1, 0), background));
    EXPECT_TRUE(same(at(frame, SCREEN_W - 2 - width, height), background));
}

TEST_F(MenuScreen, LeavesOpenGLAsTheGameDrawsIt)
{
    ASSERT_EQ(click_at(MENU_ITEMS[0].hot_x1, MENU_ITEMS[0].hot_y1), CHOICE_SINGLE);
    GLint src = 0, dst = 0;
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
    for (GLenum cap : {GL_DEPTH_TEST, GL_TEXTURE_2D, GL_FOG, GL_LIGHTING, GL_BLEND, GL_CULL_FACE})
        EXPECT_TRUE(glIsEnabled(cap)) << "capability 0x" << std::hex << cap;
    // Out of Allegro's 2D mode: the game's perspective is back.
    GLfloat projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    EXPECT_FLOAT_EQ(projection[11], -1.0f);
}

TEST_F(MenuScreen, OnlyTheLeftButtonChooses)
{
    // Right and middle clicks on Single game, then a left click on Exit: Exit is chosen.
    const menu_choice choice = menu_played_by([&] {
        input.move(x_s + 70, y_s + 183);
        wait_for_pointer(input, x_s + 70, y_s + 183);
        for (unsigned b : {3u, 2u}) {
            input.button(b, true);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            input.button(b, false);
        }
        input.move(x_s + 236, y_s + 364);
        wait_for_pointer(input, x_s + 236, y_s + 364);
        input.button(1, true);
    });
    EXPECT_EQ(choice, CHOICE_EXIT);
}

TEST_F(MenuScreen, HoldingTheButtonWhileMovingOntoAnItemChoosesIt)
{
    // Pressed on no item, nothing happens; the first frame on Best of five chooses it.
    const menu_choice choice = menu_played_by([&] {
        input.move(x_s + 250, y_s + 300);
        wait_for_pointer(input, x_s + 250, y_s + 300);
        input.button(1, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        input.move(x_s + 300, y_s + 171);
    });
    EXPECT_EQ(choice, CHOICE_BEST_OF_FIVE);
}
