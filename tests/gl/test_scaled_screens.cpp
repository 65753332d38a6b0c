// The 2D screens at scale 3, in a real 2400 x 1800 window: the menu picture, the logo and
// an aiming panel with its numbers come out with every pixel of the picture a sharp 3 x 3
// square of exactly its colour, each at its anchor; the result screen's letters are
// white on their black cells with nothing blended between; the pointer is three times
// as large.
// GoogleTest first: the X11 headers that come with AllegroGL define None as a macro.
#include <gtest/gtest.h>

#include "actions.h"
#include "aim.h"
#include "camera.h"
#include "cannon.h"
#include "gl_window.h"
#include "ground.h"
#include "menu.h"
#include "misc.h"
#include "render.h"

#include <vector>

namespace {

const int SCALE = 3;

BITMAP *image(int index) { return image_of(test_context(), index); }

bool same(const Rgb &a, const Rgb &b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

Rgb colour_at(BITMAP *bmp, int x, int y)
{
    const int p = getpixel(bmp, x, y);
    return Rgb{getr(p), getg(p), getb(p)};
}

// The frame the last flip showed, read once, y from the top.
class Frame {
public:
    Frame() : pixels(static_cast<size_t>(SCREEN_W) * SCREEN_H * 3)
    {
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, SCREEN_W, SCREEN_H, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    }
    Rgb at(int x, int y) const
    {
        const size_t i = (static_cast<size_t>(SCREEN_H - 1 - y) * SCREEN_W + x) * 3;
        return Rgb{pixels[i], pixels[i + 1], pixels[i + 2]};
    }

private:
    std::vector<unsigned char> pixels;
};

// Counts the picture's pixels (all but those skipped) whose SCALE x SCALE square on
// screen, from (left, top), is not wholly the picture's colour; reports the first few.
int squares_not_sharp(const Frame &frame, BITMAP *picture, int left, int top,
                      bool (*skip)(BITMAP *, int, int))
{
    int wrong = 0;
    for (int py = 0; py < picture->h; ++py)
        for (int px = 0; px < picture->w; ++px) {
            if (skip && skip(picture, px, py))
                continue;
            const Rgb want = colour_at(picture, px, py);
            bool sharp = true;
            for (int dy = 0; dy < SCALE; ++dy)
                for (int dx = 0; dx < SCALE; ++dx)
                    sharp = sharp && same(frame.at(left + px * SCALE + dx, top + py * SCALE + dy), want);
            if (!sharp && ++wrong <= 5)
                ADD_FAILURE() << "picture pixel " << px << ", " << py << " is not a sharp square";
        }
    return wrong;
}

bool mask_pixel(BITMAP *picture, int x, int y) { return getpixel(picture, x, y) == bitmap_mask_color(picture); }

// The fifth item's words are drawn over the menu picture, on the plate's face.
bool on_player2_face(BITMAP *picture, int x, int y)
{
    const MenuItem &item = MENU_ITEMS[PLAYER2_ITEM];
    return mask_pixel(picture, x, y) ||
           (x > item.hot_x1 && x < item.hot_x2 && y > item.hot_y1 && y < item.hot_y2);
}

class ScaledScreens : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        open_test_window(2400, 1800);
        load_test_datafiles();
    }
};

} // namespace

TEST_F(ScaledScreens, TheScaleIsThreeAndTheMenuPictureAndLogoAreSharpAtTheirAnchors)
{
    ASSERT_EQ(current_layout().scale, SCALE);
    Context &ctx = test_context();
    MenuPictures pictures = open_menu_pictures(ctx);
    // The pointer off the picture, in the top-left corner.
    draw_menu_frame(ctx, pictures, nullptr, false, 30, 30);
    const Frame frame;
    BITMAP *const picture = image(IMG_MENU);
    // Centred: 2400 x 1800 is the layout three times over, so the picture's middle is the
    // window's.
    EXPECT_EQ(pictures.x_s, (800 / 2 - picture->w / 2) * SCALE);
    EXPECT_EQ(pictures.y_s, (600 / 2 - picture->h / 2) * SCALE);
    EXPECT_EQ(squares_not_sharp(frame, picture, pictures.x_s, pictures.y_s, on_player2_face), 0);
    BITMAP *const logo = image(IMG_TITLE_LOGO);
    EXPECT_EQ(squares_not_sharp(frame, logo, SCREEN_W - logo->w * SCALE, SCREEN_H - logo->h * SCALE,
                                mask_pixel),
              0);
    // The pointer: on the row through its middle a black ring, the white dot and the ring,
    // each pixel three wide.
    for (int x = 30 - 3 * SCALE; x < 30 + 4 * SCALE; ++x) {
        const bool ring = x < 30 - 2 * SCALE || x >= 30 + 3 * SCALE;
        EXPECT_TRUE(same(frame.at(x, 30), ring ? Rgb{0, 0, 0} : Rgb{255, 255, 255})) << "pointer at " << x;
    }
    close_menu_pictures(pictures);
}

TEST_F(ScaledScreens, ThePanelAndItsNumbersAreSharpInTheBottomLeftCorner)
{
    Context &ctx = test_context();
    Ground terrain(ctx);
    Camera cam;
    Cannon player1(-15, 10, P1R, P1G, P1B);
    Cannon player2(15, 10, P2R, P2G, P2B);
    player1.power = 42.3f;
    BITMAP *const panel = image(IMG_PANEL1);
    draw_aiming_frame(ctx, Scene{player1, player2, terrain, cam}, PLAYER1_AIMING, panel, 2000, 100);
    const Frame frame;
    // The numbers are written into the panel picture before it is drawn, so the picture
    // as it stands now is what the screen must show, three times as large.
    EXPECT_EQ(squares_not_sharp(frame, panel, 0, SCREEN_H - panel->h * SCALE, mask_pixel), 0);
}

TEST_F(ScaledScreens, ResultLettersAreWhiteOnTheirBlackCellsWithNothingBetween)
{
    draw_result_screen(test_context(), 1, 0, 1);
    const Frame frame;
    // "Player 1": centred 200 layout pixels in from the left edge, its top 50 above the
    // middle line.
    const FONT *const font = font_of(test_context(), FNT_RESULT_LARGE);
    const int w = text_length(font, "Player 1") * SCALE, h = text_height(font) * SCALE;
    const int left = (200 - text_length(font, "Player 1") / 2) * SCALE, top = (300 - 50) * SCALE;
    int white = 0, blended = 0, ragged = 0;
    for (int y = top; y < top + h; ++y)
        for (int x = left; x < left + w; ++x) {
            const Rgb c = frame.at(x, y);
            if (same(c, Rgb{255, 255, 255}))
                ++white;
            else if (!same(c, Rgb{0, 0, 0}))
                ++blended;
            // Every screen pixel has the colour of its square's first pixel.
            const int square_x = left + (x - left) / SCALE * SCALE;
            const int square_y = top + (y - top) / SCALE * SCALE;
            ragged += same(c, frame.at(square_x, square_y)) ? 0 : 1;
        }
    EXPECT_GT(white, 0);
    EXPECT_EQ(blended, 0);
    EXPECT_EQ(ragged, 0);
    // The cell ends where the scaled text ends: the grey background on either side.
    EXPECT_TRUE(same(frame.at(left - 1, top + h / 2), Rgb{40, 40, 40}));
    EXPECT_TRUE(same(frame.at(left + w, top + h / 2), Rgb{40, 40, 40}));
}
