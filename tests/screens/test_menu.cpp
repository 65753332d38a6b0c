// The main menu's hot areas (the network game's among them), outlines, picture placement,
// hover sound rule, and the fifth item's choices of who plays player 2.
// gtest before the game's headers: X11, which AllegroGL brings in, defines None.
#include <gtest/gtest.h>

#include "menu.h"

#include <iterator>

namespace {

const int NONE = -1;

int choice_at(int x, int y)
{
    const MenuItem *item = menu_item_at(x, y);
    return item ? item->result : NONE;
}

} // namespace

TEST(MenuItems, HotAreasIncludeBothEndsAndNothingBeyond)
{
    struct Case {
        int x, y, expected;
    };
    const Case cases[] = {
        // single game: x 11..130, y 174..192
        {11, 174, CHOICE_SINGLE}, {130, 192, CHOICE_SINGLE}, {10, 180, NONE}, {131, 192, NONE},
        {50, 173, NONE}, {50, 193, NONE},
        // best of three: x 134..232, y 208..221
        {134, 208, CHOICE_BEST_OF_THREE}, {232, 221, CHOICE_BEST_OF_THREE}, {133, 215, NONE},
        {233, 215, NONE}, {180, 207, NONE}, {180, 222, NONE},
        // best of five: x 266..365, y 164..179
        {266, 164, CHOICE_BEST_OF_FIVE}, {365, 179, CHOICE_BEST_OF_FIVE}, {265, 170, NONE},
        {366, 170, NONE}, {300, 163, NONE}, {300, 180, NONE},
        // exit: x 187..285, y 356..372
        {187, 356, CHOICE_EXIT}, {285, 372, CHOICE_EXIT}, {186, 360, NONE}, {286, 360, NONE},
        {230, 355, NONE}, {230, 373, NONE},
        // who plays player 2: x 150..321, y 330..346, just above exit
        {150, 330, CHOICE_PLAYER2}, {321, 346, CHOICE_PLAYER2}, {149, 338, NONE},
        {322, 338, NONE}, {236, 329, NONE}, {236, 347, NONE}, {236, 351, NONE},
        // network game: x 256..375, y 202..220, under best of five and right of best of three
        {256, 202, CHOICE_NETWORK}, {375, 220, CHOICE_NETWORK}, {255, 210, NONE},
        {376, 210, NONE}, {300, 201, NONE}, {300, 221, NONE},
        // off the picture altogether
        {-5, -5, NONE}, {0, 0, NONE},
    };
    for (const Case &c : cases)
        EXPECT_EQ(choice_at(c.x, c.y), c.expected) << "at " << c.x << ", " << c.y;
}

TEST(MenuItems, OutlinesFrameTheirItems)
{
    struct Outline {
        menu_choice item;
        int x1, y1, x2, y2;
    };
    // One pixel outside the hot area, except best of five, whose side edges lie on its
    // first and last hot columns.
    const Outline outlines[] = {
        {CHOICE_SINGLE, 10, 173, 131, 193},
        {CHOICE_BEST_OF_THREE, 133, 207, 233, 222},
        {CHOICE_BEST_OF_FIVE, 266, 163, 365, 180},
        {CHOICE_EXIT, 186, 355, 286, 373},
        {CHOICE_PLAYER2, 149, 329, 322, 347},
        {CHOICE_NETWORK, 255, 201, 376, 221},
    };
    for (const Outline &o : outlines) {
        const MenuItem *item = menu_item_at(o.x1 + 1, o.y1 + 1);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->result, o.item);
        EXPECT_EQ(item->box_x1, o.x1);
        EXPECT_EQ(item->box_y1, o.y1);
        EXPECT_EQ(item->box_x2, o.x2);
        EXPECT_EQ(item->box_y2, o.y2);
    }
}

TEST(MenuItems, NoOutlineTouchesAnotherItem)
{
    for (const MenuItem &a : MENU_ITEMS)
        for (const MenuItem &b : MENU_ITEMS) {
            if (&a == &b)
                continue;
            const bool apart = a.box_x2 < b.box_x1 || b.box_x2 < a.box_x1 ||
                               a.box_y2 < b.box_y1 || b.box_y2 < a.box_y1;
            EXPECT_TRUE(apart) << "items " << a.result << " and " << b.result;
        }
}

TEST(MenuItems, PictureCornerUsesTruncatedHalves)
{
    EXPECT_EQ(centred(800, 400), 200);
    EXPECT_EQ(centred(801, 400), 200);
    EXPECT_EQ(centred(800, 401), 200);
    EXPECT_EQ(centred(801, 401), 200);
    EXPECT_EQ(centred(600, 451), 75);
    EXPECT_EQ(centred(300, 400), -50);
}

TEST(MenuHover, SoundPlaysOncePerStayOnTheItems)
{
    const MenuItem *single = &MENU_ITEMS[0];
    const MenuItem *exit_item = &MENU_ITEMS[3];
    struct Frame {
        const MenuItem *item;
        bool sound;
    };
    const Frame frames[] = {
        {nullptr, false},
        {single, true},      // onto an item from outside
        {single, false},     // staying
        {exit_item, false},  // straight onto another item between two frames
        {nullptr, false},    // off the items: the next stay gets its sound
        {nullptr, false},
        {exit_item, true},
        {exit_item, false},
    };
    bool choice_flag = false;
    int n = 0;
    for (const Frame &f : frames) {
        EXPECT_EQ(hover_sound_due(f.item, choice_flag), f.sound) << "frame " << n;
        ++n;
    }
}

TEST(MenuPlayer2, EachClickMovesToTheNextChoiceAndRoundAgain)
{
    const player2_choice order[] = {PLAYER2_PERSON, PLAYER2_COMPUTER_EASY, PLAYER2_COMPUTER_HARD,
                                    PLAYER2_PERSON, PLAYER2_COMPUTER_EASY};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        EXPECT_EQ(next_player2_choice(order[i]), order[i + 1]) << "after " << order[i];

    EXPECT_STREQ(player2_label_text(PLAYER2_PERSON), "Player 2: Human");
    EXPECT_STREQ(player2_label_text(PLAYER2_COMPUTER_EASY), "Player 2: Computer (easy)");
    EXPECT_STREQ(player2_label_text(PLAYER2_COMPUTER_HARD), "Player 2: Computer (hard)");
}
