// The main menu in a real 800 x 600 window, played with real X input sent through XTest
// from a second thread: what each click chooses (the network game's item as every other),
// the last frame shown before it, pixel for pixel, and the fifth item's words as each
// click moves who plays player 2. The host's status line, at 800 x 600 and in a window of
// a 1920 x 1080 monitor, keeps clear of the version line however long its words are.
// GoogleTest first: the X11 headers that come with AllegroGL define None as a macro.
#include <gtest/gtest.h>

#include "address.h"
#include "gl_window.h"
#include "invite.h"
#include "layout.h"
#include "menu.h"
#include "misc.h"
#include "render.h"
#include "router.h"
#include "x_input.h"

#include <algorithm>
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

// Moves the X pointer to window position (x, y) until Allegro's pointer is there: Allegro
// ignores a motion that comes just after it has put the X pointer where it thinks it is,
// so the motion is sent again.
void move_pointer(XInput &input, int x, int y)
{
    for (int attempt = 0; attempt < 40; ++attempt) {
        input.move(x, y);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
        while (std::chrono::steady_clock::now() < end) {
            if (mouse_x == x && mouse_y == y)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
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

// The pointer to window position (x, y), and a frame shown with it there.
void point_at(XInput &input, int x, int y)
{
    move_pointer(input, x, y);
    wait_for_pointer(input, x, y);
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
        picture = image_of(test_context(), IMG_MENU);
        logo = image_of(test_context(), IMG_TITLE_LOGO);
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
                // The menu then waits for a click that never comes, until the alarm.
                fprintf(stderr, "the player's gesture failed: %s\n", e.what());
            }
        });
        // menu() runs until it sees a click; were the input lost it would run for ever.
        alarm(60);
        const menu_choice choice = menu(test_context(), player2);
        alarm(0);
        player.join();
        for (unsigned b : {1u, 2u, 3u})
            input.button(b, false);
        // Until Allegro has seen the release, the next menu would take the button still
        // held on the item under the pointer for a new click.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (mouse_b != 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(mouse_b, 0) << "Allegro never saw the buttons released";
        EXPECT_EQ(failure, "");
        return choice;
    }

    // Moves onto picture position (x, y), waits until the menu shows the pointer there,
    // and presses the left button.
    menu_choice click_at(int x, int y)
    {
        return menu_played_by([=] {
            point_at(input, x_s + x, y_s + y);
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
    player2_choice player2 = PLAYER2_PERSON;   // who plays player 2, as the menu leaves it
    BITMAP *picture = nullptr, *logo = nullptr;
    int x_s = 0, y_s = 0;
    Rgb background{};
};

bool on_rectangle(int x, int y, int x1, int y1, int x2, int y2)
{
    const bool inside = x >= x1 && x <= x2 && y >= y1 && y <= y2;
    return inside && (x == x1 || x == x2 || y == y1 || y == y2);
}

const MenuItem &PLAYER2 = MENU_ITEMS[PLAYER2_ITEM];

// The face of the fifth item's plate, inside its one-pixel rim: where its words go.
const int FACE_X1 = PLAYER2.hot_x1 + 1, FACE_Y1 = PLAYER2.hot_y1 + 1;
const int FACE_W = PLAYER2.hot_x2 - PLAYER2.hot_x1 - 1, FACE_H = PLAYER2.hot_y2 - PLAYER2.hot_y1 - 1;

bool on_player2_face(int x, int y)
{
    return x >= FACE_X1 && x < FACE_X1 + FACE_W && y >= FACE_Y1 && y < FACE_Y1 + FACE_H;
}

// Words as ink: the pixels of one colour, from the top-left corner of their box, and
// where that box starts in the area they were found in.
struct Ink {
    std::vector<std::pair<int, int>> pixels;
    int left = 0, top = 0, width = 0;

    bool operator==(const Ink &o) const { return pixels == o.pixels; }
};

Ink ink_in(const std::vector<Rgb> &area, int w, const Rgb &colour)
{
    std::vector<std::pair<int, int>> found;
    int left = w, top = -1, right = -1;
    for (size_t i = 0; i < area.size(); ++i) {
        if (!same(area[i], colour))
            continue;
        const int x = static_cast<int>(i) % w, y = static_cast<int>(i) / w;
        found.push_back({x, y});
        left = std::min(left, x);
        right = std::max(right, x);
        if (top < 0)
            top = y;
    }
    Ink ink;
    if (found.empty())
        return ink;
    for (const auto &p : found)
        ink.pixels.push_back({p.first - left, p.second - top});
    ink.left = left;
    ink.top = top;
    ink.width = right - left + 1;
    return ink;
}

// The words as the game's setting-label font writes them, in white on black.
Ink written(const char *words)
{
    const FONT *font = font_of(test_context(), FNT_SETTING_LABEL);
    BITMAP *const bmp = create_bitmap(text_length(font, words) + 4, text_height(font) + 4);
    clear_to_color(bmp, makecol(0, 0, 0));
    textout_ex(bmp, font, words, 2, 2, makecol(255, 255, 255), -1);
    std::vector<Rgb> area;
    for (int y = 0; y < bmp->h; ++y)
        for (int x = 0; x < bmp->w; ++x)
            area.push_back(rgb_of(bmp, x, y));
    const int width = bmp->w;
    destroy_bitmap(bmp);
    return ink_in(area, width, WHITE);
}

// The ink of the labels painted into the picture: the brightest colour on the Exit plate,
// where the letters are fully covered.
Rgb picture_label_ink(BITMAP *picture)
{
    const MenuItem &exit_item = MENU_ITEMS[3];
    Rgb brightest{0, 0, 0};
    for (int y = exit_item.hot_y1; y <= exit_item.hot_y2; ++y)
        for (int x = exit_item.hot_x1; x <= exit_item.hot_x2; ++x) {
            const Rgb c = rgb_of(picture, x, y);
            if (c.r + c.g + c.b > brightest.r + brightest.g + brightest.b)
                brightest = c;
        }
    return brightest;
}

} // namespace

TEST_F(MenuScreen, EachItemChosenByALeftClickWithTheLastFrameDrawnAsThePlayerSawIt)
{
    for (const MenuItem &item : MENU_ITEMS) {
        if (item.result == CHOICE_PLAYER2)
            continue;   // it changes a setting and the menu stays: the test below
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
        // The words on the fifth item's plate are the game's own: the test below.
        int wrong = 0;
        for (int y = 0; y < picture->h; ++y) {
            for (int x = 0; x < picture->w; ++x) {
                if (near_pointer(x_s + x, y_s + y) || on_player2_face(x, y))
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
    const FONT *const small = font_of(test_context(), FNT_MENU_SMALL);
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
        point_at(input, x_s + 70, y_s + 183);
        for (unsigned b : {3u, 2u}) {
            input.button(b, true);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            input.button(b, false);
        }
        point_at(input, x_s + 236, y_s + 364);
        input.button(1, true);
    });
    EXPECT_EQ(choice, CHOICE_EXIT);
}

// A press belongs to the screen it was made on. A button still held as the menu opens (the
// click that ended a result screen) chooses nothing, not even the item under it, and a
// held button carried onto another item chooses nothing either: frames go on showing the
// pointer on each. Only a new press on an item chooses it.
TEST_F(MenuScreen, OnlyAPressMadeWhileTheMenuIsUpChooses)
{
    const MenuItem &single = MENU_ITEMS[0], &best_of_five = MENU_ITEMS[2], &exit_item = MENU_ITEMS[3];
    const int single_x = x_s + (single.hot_x1 + single.hot_x2) / 2;
    const int single_y = y_s + (single.hot_y1 + single.hot_y2) / 2;
    move_pointer(input, single_x, single_y);
    input.button(1, true);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!(mouse_b & 1) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(mouse_b & 1) << "Allegro never saw the button pressed";

    const menu_choice choice = menu_played_by([&] {
        wait_for_pointer(input, single_x, single_y);
        const int five_x = x_s + (best_of_five.hot_x1 + best_of_five.hot_x2) / 2;
        const int five_y = y_s + (best_of_five.hot_y1 + best_of_five.hot_y2) / 2;
        point_at(input, five_x, five_y);
        input.button(1, false);
        point_at(input, x_s + exit_item.hot_x1 + 5, y_s + exit_item.hot_y1 + 5);
        input.button(1, true);
    });
    EXPECT_EQ(choice, CHOICE_EXIT);
}

// Who plays player 2: the fifth item written with the game's font in the labels' ink,
// the plate showing between the letters, the white outline while the pointer is on it;
// each left press moves to the next choice once, however long it is held, the right and
// middle buttons do nothing, and the menu stays until another item is chosen. The choice
// holds into the next visit of the menu.
TEST_F(MenuScreen, TheFifthItemMovesWhoPlaysPlayer2OnEachLeftPress)
{
    ASSERT_EQ(player2, PLAYER2_PERSON);
    const Ink words[] = {written(player2_label_text(PLAYER2_PERSON)),
                         written(player2_label_text(PLAYER2_COMPUTER_EASY)),
                         written(player2_label_text(PLAYER2_COMPUTER_HARD))};
    const Rgb ink = picture_label_ink(picture);
    const int face_x = x_s + FACE_X1, face_y = y_s + FACE_Y1;
    // Off the words, towards the plate's right end: the pointer never covers them.
    const int px = PLAYER2.hot_x2 - 5, py = (PLAYER2.hot_y1 + PLAYER2.hot_y2) / 2;

    auto face_shown = [&] { return input.shown(face_x, face_y, FACE_W, FACE_H); };
    auto wait_for_words = [&](int choice) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!(ink_in(face_shown(), FACE_W, ink) == words[choice])) {
            if (std::chrono::steady_clock::now() > end)
                throw std::runtime_error("the words of choice " + std::to_string(choice) +
                                         " were never shown: " +
                                         std::to_string(ink_in(face_shown(), FACE_W, ink).pixels.size()) +
                                         " pixels of " + str(ink) + ", not " +
                                         std::to_string(words[choice].pixels.size()));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    std::vector<Rgb> outline_frame;
    std::vector<int> held_choices;

    const menu_choice choice = menu_played_by([&] {
        wait_for_words(0);
        point_at(input, x_s + px, y_s + py);
        outline_frame = input.shown();
        for (unsigned b : {3u, 2u}) {
            input.button(b, true);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            input.button(b, false);
        }
        for (int next : {1, 2, 0, 1}) {
            input.button(1, true);
            wait_for_words(next);
            // Held for many frames, the press has still moved the choice only once.
            for (int look = 0; look < 5; ++look) {
                std::this_thread::sleep_for(std::chrono::milliseconds(80));
                held_choices.push_back(ink_in(face_shown(), FACE_W, ink) == words[next] ? next : -1);
            }
            input.button(1, false);
            // The menu looks at the button once a frame: the release must fall in one.
            while (mouse_b & 1)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        const MenuItem &exit_item = MENU_ITEMS[3];
        point_at(input, x_s + exit_item.hot_x1 + 5, y_s + exit_item.hot_y1 + 5);
        input.button(1, true);
    });
    EXPECT_EQ(choice, CHOICE_EXIT);
    EXPECT_EQ(player2, PLAYER2_COMPUTER_EASY);
    EXPECT_EQ(held_choices, (std::vector<int>{1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1}));

    // The words of a person playing, as first shown: centred across the face, in the
    // labels' ink, with the plate's own pixels everywhere else; the outline in white.
    ASSERT_EQ(outline_frame.size(), static_cast<size_t>(SCREEN_W) * SCREEN_H);
    std::vector<Rgb> face;
    for (int y = 0; y < FACE_H; ++y)
        for (int x = 0; x < FACE_W; ++x)
            face.push_back(at(outline_frame, face_x + x, face_y + y));
    const Ink shown = ink_in(face, FACE_W, ink);
    EXPECT_TRUE(shown == words[0]) << shown.pixels.size() << " ink pixels, not " << words[0].pixels.size();
    EXPECT_LE(std::abs(shown.left * 2 + shown.width - FACE_W), 2) << "not centred: starts at " << shown.left;
    int wrong = 0;
    for (int y = 0; y < FACE_H; ++y)
        for (int x = 0; x < FACE_W; ++x) {
            const Rgb c = face[static_cast<size_t>(y) * FACE_W + x];
            const bool near_pointer = std::abs(FACE_X1 + x - px) <= 3 && std::abs(FACE_Y1 + y - py) <= 3;
            if (!same(c, ink) && !same(c, rgb_of(picture, FACE_X1 + x, FACE_Y1 + y)) && !near_pointer)
                ++wrong;
        }
    EXPECT_EQ(wrong, 0) << "face pixels neither ink nor plate";
    int outline = 0, perimeter = 0;
    for (int y = PLAYER2.box_y1; y <= PLAYER2.box_y2; ++y)
        for (int x = PLAYER2.box_x1; x <= PLAYER2.box_x2; ++x)
            if (on_rectangle(x, y, PLAYER2.box_x1, PLAYER2.box_y1, PLAYER2.box_x2, PLAYER2.box_y2)) {
                ++perimeter;
                outline += same(at(outline_frame, x_s + x, y_s + y), WHITE) ? 1 : 0;
            }
    EXPECT_EQ(outline, perimeter);

    // The next visit shows the choice as it was left.
    EXPECT_EQ(click_at(MENU_ITEMS[3].hot_x1, MENU_ITEMS[3].hot_y1), CHOICE_EXIT);
    EXPECT_TRUE(ink_in(face_shown(), FACE_W, ink) == words[1]);
}

namespace {

// The frame the menu last showed with these words on its status line, read back whole,
// row after row from the top. The menu runs as the host runs it, asking for its status
// line every frame; it is left as the window's close button leaves it, after the third.
std::vector<Rgb> menu_frame_with_status(const std::string &words)
{
    Context &ctx = test_context();
    player2_choice player2 = PLAYER2_PERSON;
    int frames = 0;
    alarm(60);
    menu(ctx, player2, [&] {
        if (++frames == 3)
            ctx.closing = true;
        return words;
    });
    alarm(0);
    ctx.closing = false;
    std::vector<unsigned char> bottom_up(static_cast<size_t>(SCREEN_W) * SCREEN_H * 3);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, SCREEN_W, SCREEN_H, GL_RGB, GL_UNSIGNED_BYTE, bottom_up.data());
    std::vector<Rgb> frame;
    for (int y = SCREEN_H - 1; y >= 0; --y)
        for (int x = 0; x < SCREEN_W; ++x) {
            const unsigned char *const p = &bottom_up[(static_cast<size_t>(y) * SCREEN_W + x) * 3];
            frame.push_back(Rgb{p[0], p[1], p[2]});
        }
    return frame;
}

// The longest lines the host's status line has had to show, from the game's own words: the
// router's lost mapping with a long address on the home network; and news of a stranger
// turned away, before the reply code's field holding a guest's IPv6 reply code, before
// how player 2 joins with a code that carries the host's IPv6 address, and how players at
// home join.
std::string router_lost_line()
{
    RouterReport lost;
    lost.state = ROUTER_LOST;
    lost.local_port = 65535;
    lost.lan_address = "192.168.100.200";
    lost.invite.port = 65535;
    return router_status_line(lost);
}

std::string reply_wanted_line()
{
    Ipv6Bytes far_ipv6;
    far_ipv6.fill(0xff);
    far_ipv6[0] = 0x20;
    far_ipv6[1] = 0x01;
    RouterReport none;
    none.state = ROUTER_NONE;
    none.local_port = 65535;
    none.lan_address = "192.168.100.200";
    StunReport stun;
    stun.state = STUN_FOUND;
    stun.ip = 0xC6336464;
    stun.port = 65535;
    const HostReach reach = host_reach(&none, stun, 65535, 0xffffffffffffull,
                                       Endpoint{IpAddress::ipv6(far_ipv6), 65535});
    ReplyAddress guest;
    guest.ip = 0xCB007101;
    guest.port = 65535;
    guest.local_ip = 0xC0A864C8;
    guest.local_port = 65535;
    guest.has_ipv6 = true;
    guest.ipv6 = far_ipv6;
    return "Turned away a player without the invite code from " + ip_text(IpAddress::ipv6(far_ipv6)) +
           " - reply code: " + encode_reply(guest) + "_ - " + reach.status;
}

bool is_white(const Rgb &c) { return same(c, WHITE); }

} // namespace

// The menu in a window as large as a 1920 x 1080 monitor, as full screen opens it: the
// version line stands at the screen's right edge, far from the status line.
class WideMenuScreen : public MenuScreen {
protected:
    static void SetUpTestSuite()
    {
        open_test_window(1920, 1080);
        load_test_datafiles();
    }
};

namespace {

// The version line's box has the same pixels with the longest lines on the status line as
// with none, and so have the columns just left of it: nothing of the status line is drawn
// over the label or runs right up to it. A line that fits is shown whole; one that does not
// reaches close to the label and ends in the ellipsis's dots.
void status_line_keeps_clear_of_the_version_line()
{
    const Layout layout = current_layout();
    const int s = layout.scale;
    const FONT *const small = font_of(test_context(), FNT_MENU_SMALL);
    const int label_w = text_length(small, "Version 1.01") * s, line_h = text_height(small) * s;
    const int label_x = to_screen(layout, ANCHOR_TOP_RIGHT, LAYOUT_W - 2, 0).x - label_w;
    const int clear_x = label_x - 4 * s;   // "right up to it": the label's four columns before
    const int status_x = to_screen(layout, ANCHOR_TOP_LEFT, 2, 0).x;
    const std::vector<Rgb> none = menu_frame_with_status("");
    const auto at = [](const std::vector<Rgb> &frame, int x, int y) {
        return frame[static_cast<size_t>(y) * SCREEN_W + x];
    };
    for (const std::string &words : {router_lost_line(), reply_wanted_line()}) {
        SCOPED_TRACE(words);
        const std::vector<Rgb> frame = menu_frame_with_status(words);
        int changed = 0, rightmost = -1;
        for (int y = 0; y < line_h; ++y) {
            for (int x = clear_x; x < label_x + label_w; ++x)
                changed += same(at(frame, x, y), at(none, x, y)) ? 0 : 1;
            for (int x = status_x; x < SCREEN_W; ++x)
                if (is_white(at(frame, x, y)) && !same(at(frame, x, y), at(none, x, y)))
                    rightmost = std::max(rightmost, x);
        }
        EXPECT_EQ(changed, 0) << "pixels of the version line's box, or just left of it, changed";
        const int whole_w = text_length(small, words.c_str()) * s;
        if (status_x + whole_w < clear_x) {
            // The last glyph's ink may end a few pixels before its advance does.
            EXPECT_GT(rightmost, status_x + whole_w - 4 * s) << "a line that fits was cut";
            continue;
        }
        EXPECT_GT(rightmost, clear_x - 40 * s) << "the cut left more room than the ellipsis needed";
        // Three dots, low on the line, after the last letter that reaches its top half.
        const auto column_white = [&](int x, int from_y, int to_y) {
            for (int y = from_y; y < to_y; ++y)
                if (is_white(at(frame, x, y)))
                    return true;
            return false;
        };
        int last_tall = rightmost;
        while (last_tall > status_x && !column_white(last_tall, 0, line_h / 2))
            --last_tall;
        int dots = 0;
        for (int x = last_tall + 1; x <= rightmost; ++x)
            dots += column_white(x, line_h / 2, line_h) && !column_white(x - 1, line_h / 2, line_h) ? 1 : 0;
        EXPECT_EQ(dots, 3) << "the cut line does not end in the ellipsis";
    }
}

} // namespace

TEST_F(MenuScreen, TheStatusLineKeepsClearOfTheVersionLineAt800x600)
{
    ASSERT_EQ(SCREEN_W, 800);
    status_line_keeps_clear_of_the_version_line();
}

TEST_F(WideMenuScreen, TheStatusLineKeepsClearOfTheVersionLineAt1920x1080)
{
    ASSERT_EQ(SCREEN_W, 1920) << "the wide window opens only in a test program of its own, as ctest runs it";
    status_line_keeps_clear_of_the_version_line();
}
