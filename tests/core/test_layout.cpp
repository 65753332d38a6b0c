// The 2D screens on screens of any size: the whole-number scale, each anchor's corner,
// the way back from a screen pixel to the layout and the panel, and which monitor full
// screen covers.
#include <gtest/gtest.h>

#include "layout.h"
#include "panel.h"

TEST(LayoutScale, LargestWholeNumberAtWhich800x600Fits)
{
    const struct {
        int width, height, scale;
    } cases[] = {
        {800, 600, 1},   {1024, 768, 1},  {1920, 1080, 1}, {1599, 1200, 1}, {1600, 1199, 1},
        {1600, 1200, 2}, {2560, 1600, 2}, {2560, 1440, 2}, {3840, 2160, 3}, {5120, 2880, 4},
        {640, 480, 1},   {320, 2000, 1},  {1, 1, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(layout_scale(c.width, c.height), c.scale) << c.width << " x " << c.height;
}

TEST(Layout, EachAnchorKeepsItsCornerAndGrowsAwayFromIt)
{
    // 3840 x 2160 at scale 3: the layout takes 2400 x 1800, leaving 1440 x 360 spare.
    const Layout big = layout_of(3840, 2160);
    const struct {
        anchor held_on;
        int x, y;            // layout point
        int screen_x, screen_y;
    } cases[] = {
        {ANCHOR_TOP_LEFT, 2, 0, 6, 0},
        {ANCHOR_TOP_RIGHT, 800, 0, 3840, 0},        // the layout's right edge is the screen's
        {ANCHOR_TOP_RIGHT, 798, 0, 3834, 0},
        {ANCHOR_BOTTOM_LEFT, 0, 600, 0, 2160},
        {ANCHOR_BOTTOM_LEFT, 0, 440, 0, 1680},
        {ANCHOR_BOTTOM_RIGHT, 800, 600, 3840, 2160},
        {ANCHOR_BOTTOM_RIGHT, 700, 500, 3540, 1860},
        {ANCHOR_LEFT, 200, 250, 600, 930},          // a column 200 in from the left
        {ANCHOR_RIGHT, 600, 250, 3240, 930},        // and from the right
        {ANCHOR_CENTRE, 0, 0, 720, 180},
        {ANCHOR_CENTRE, 400, 300, 1920, 1080},      // the layout's middle is the screen's
    };
    for (const auto &c : cases) {
        const ScreenPoint at = to_screen(big, c.held_on, c.x, c.y);
        EXPECT_EQ(at.x, c.screen_x) << c.held_on << ": " << c.x << ", " << c.y;
        EXPECT_EQ(at.y, c.screen_y) << c.held_on << ": " << c.x << ", " << c.y;
    }
    // At 800 x 600 every anchor is the plain layout.
    const Layout plain = layout_of(800, 600);
    for (const anchor held_on : {ANCHOR_TOP_LEFT, ANCHOR_TOP_RIGHT, ANCHOR_BOTTOM_LEFT,
                                 ANCHOR_BOTTOM_RIGHT, ANCHOR_LEFT, ANCHOR_RIGHT, ANCHOR_CENTRE}) {
        const ScreenPoint at = to_screen(plain, held_on, 123, 456);
        EXPECT_EQ(at.x, 123);
        EXPECT_EQ(at.y, 456);
    }
}

TEST(Layout, EveryScreenPixelOfAScaledLayoutPixelLeadsBackToIt)
{
    for (const Layout layout : {layout_of(800, 600), layout_of(1920, 1080), layout_of(2560, 1600),
                                layout_of(3840, 2160)}) {
        for (const anchor held_on : {ANCHOR_TOP_LEFT, ANCHOR_BOTTOM_RIGHT, ANCHOR_CENTRE}) {
            // -1: the pixel just outside the layout's corner, which must not read as 0.
            for (const int lx : {-1, 0, 1, 137, 799}) {
                const ScreenPoint corner = to_screen(layout, held_on, lx, lx / 2);
                for (int d = 0; d < layout.scale; ++d) {
                    const ScreenPoint back = to_layout(layout, held_on, corner.x + d, corner.y + d);
                    EXPECT_EQ(back.x, lx) << layout.width << " " << held_on << " +" << d;
                    EXPECT_EQ(back.y, lx / 2) << layout.width << " " << held_on << " +" << d;
                }
            }
        }
    }
}

// The room between the status line in the top-left corner (layout x 2) and a line in the
// top-right one (layout x 700): the spare width of a wide screen counts at the scale.
TEST(Layout, TheGapBetweenItemsOnOppositeCornersGrowsByTheSpareWidthAtTheScale)
{
    const struct {
        int width, height;
        anchor right_held;
        int gap;
    } cases[] = {
        {800, 600, ANCHOR_TOP_RIGHT, 698},
        {1920, 1080, ANCHOR_TOP_RIGHT, 698 + 1120},      // scale 1: all 1120 spare pixels
        {2560, 1440, ANCHOR_TOP_RIGHT, 698 + 960 / 2},   // scale 2
        {3840, 2160, ANCHOR_TOP_RIGHT, 698 + 1440 / 3},  // scale 3
        {1601, 1200, ANCHOR_TOP_RIGHT, 698},             // half a layout pixel is not room
        {3840, 2160, ANCHOR_TOP_LEFT, 698},              // held on the same corner: no spare
    };
    for (const auto &c : cases)
        EXPECT_EQ(layout_gap(layout_of(c.width, c.height), ANCHOR_TOP_LEFT, 2, c.right_held, 700), c.gap)
            << c.width << " x " << c.height << ", held on " << c.right_held;
}

TEST(Panel, ScreenPixelsReadAsPanelPixelsAtEveryScaleAndHeight)
{
    const struct {
        int width, height, panel_h;
        int x, y;             // screen pixel
        int panel_x, panel_y;
    } cases[] = {
        {800, 600, 160, 135, 440 + 78, 135, 78},
        {800, 600, 200, 135, 400 + 78, 135, 78},      // a taller panel starts higher:
        {800, 600, 100, 135, 400 + 78, 135, -22},     // the same row is above a short one
        {1920, 1080, 160, 135, 920 + 78, 135, 78},    // scale 1 holds on to the bottom
        {3840, 2160, 160, 405, 2160 - 480 + 234, 135, 78},
        {3840, 2160, 160, 407, 2160 - 480 + 236, 135, 78},   // the scaled pixel's far corner
        {3840, 2160, 160, 408, 2160 - 480 + 237, 136, 79},
        {3840, 2160, 160, 0, 2160 - 481, 0, -1},      // just above the panel
    };
    for (const auto &c : cases) {
        const Layout layout = layout_of(c.width, c.height);
        const ScreenPoint at = panel_pixel(layout, c.panel_h, c.x, c.y);
        EXPECT_EQ(at.x, c.panel_x) << c.width << " " << c.x << ", " << c.y;
        EXPECT_EQ(at.y, c.panel_y) << c.width << " " << c.x << ", " << c.y;
        // Drawn back on screen, the pointer lands inside the same scaled pixel.
        const ScreenPoint drawn = panel_to_screen(layout, c.panel_h, at.x, at.y);
        const ScreenPoint again = panel_pixel(layout, c.panel_h, drawn.x, drawn.y);
        EXPECT_EQ(again.x, at.x);
        EXPECT_EQ(again.y, at.y);
    }
}

TEST(FullScreenMonitor, ThePrimaryOneElseTheFirstElseTheWholeDesktop)
{
    const Monitor left = {0, 0, 1920, 1080, false};
    const Monitor right = {1920, 0, 3840, 2160, true};
    const Monitor chosen = full_screen_monitor({left, right}, 5760, 2160);
    EXPECT_EQ(chosen.x, 1920);
    EXPECT_EQ(chosen.width, 3840);
    EXPECT_EQ(chosen.height, 2160);

    const Monitor first = full_screen_monitor({left, {1920, 0, 1920, 1080, false}}, 3840, 1080);
    EXPECT_EQ(first.x, 0);
    EXPECT_EQ(first.width, 1920);

    const Monitor desktop = full_screen_monitor({}, 1280, 1024);
    EXPECT_EQ(desktop.x, 0);
    EXPECT_EQ(desktop.y, 0);
    EXPECT_EQ(desktop.width, 1280);
    EXPECT_EQ(desktop.height, 1024);
}
