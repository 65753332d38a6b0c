// Pictures of the scene from a real window, read back pixel by pixel: the field, the
// wall and both cannons from player 1's viewpoint, with and without textures, and the
// wall seen end-on.
// GoogleTest first: the X11 headers that come with AllegroGL define None as a macro.
#include <gtest/gtest.h>

#include "misc.h"
#include "render.h"

#include "fixed_rand.h"
#include "gl_window.h"
#include "scene_probe.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// The frame is read from the back buffer right after it is drawn: on this X server
// the front buffer of a window reads back black.
Rgb at(Pixel p)
{
    return read_pixel(p.x, p.y, GL_BACK);
}

std::string text(Rgb c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

int distance(Rgb a, Rgb b)
{
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// Colour statistics of a square of pixels around a point.
struct Patch {
    Rgb mean;
    double green_spread;   // standard deviation of the green channel
    int largest_step;      // largest change between horizontal neighbours, all channels
};

Patch patch_around(Pixel centre, int half)
{
    double sum[3] = {0, 0, 0}, sum_g2 = 0;
    int n = 0, largest_step = 0;
    for (int y = centre.y - half; y <= centre.y + half; ++y) {
        Rgb left = read_pixel(centre.x - half, y, GL_BACK);
        for (int x = centre.x - half; x <= centre.x + half; ++x) {
            const Rgb c = read_pixel(x, y, GL_BACK);
            sum[0] += c.r;
            sum[1] += c.g;
            sum[2] += c.b;
            sum_g2 += static_cast<double>(c.g) * c.g;
            largest_step = std::max(largest_step, distance(c, left));
            left = c;
            ++n;
        }
    }
    const double mean_g = sum[1] / n;
    return Patch{Rgb{static_cast<int>(sum[0] / n), static_cast<int>(mean_g), static_cast<int>(sum[2] / n)},
                 std::sqrt(std::max(0.0, sum_g2 / n - mean_g * mean_g)), largest_step};
}

// The scene as a game leaves it for player 1's first aim: cannons 13 units out on each
// side at z = 11, a wall 5 high, the camera where the flight ends.
struct Duel {
    Ground terrain{test_context()};
    Camera cam;
    Cannon player1{-15, 10, P1R, P1G, P1B};
    Cannon player2{15, 10, P2R, P2G, P2B};

    Duel()
    {
        Context &ctx = test_context();
        FixedRand rand({16383});
        ctx.rand = FixedRand::next;
        new_round(ctx, player1, player2, terrain, cam);
        ctx.rand = c_library_rand;
        cam.set_position(-20, 12, 39);
    }
    void draw(bool show1 = true, bool show2 = true) const
    {
        draw_scene(player1, player2, terrain, cam, show1, show2);
    }
};

// Patches of field in the picture from player 1's viewpoint, clear of the cannons and
// the wall: three near the camera, one far off in the fog.
const Pixel FIELD_PATCHES[] = {{400, 560}, {80, 470}, {720, 500}, {700, 150}};
const int NEAR_PATCHES = 3;

class ScenePictures : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        open_test_window();
        load_test_datafiles();
    }
    void TearDown() override { test_context().texturing = 1; }
};

}

TEST_F(ScenePictures, FieldIsGreenAndTexturedOrFlatGreenWithoutTextures)
{
    Patch textured[4], flat[4];
    {
        const Duel duel;
        duel.draw();
        save_screenshot("scene_player1_view", GL_BACK);
        for (int i = 0; i < 4; ++i)
            textured[i] = patch_around(FIELD_PATCHES[i], 8);
    }
    test_context().texturing = 0;
    {
        const Duel duel;
        duel.draw();
        save_screenshot("scene_player1_view_untextured", GL_BACK);
        for (int i = 0; i < 4; ++i)
            flat[i] = patch_around(FIELD_PATCHES[i], 8);
    }
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(testing::Message() << "patch at " << FIELD_PATCHES[i].x << ", " << FIELD_PATCHES[i].y
                                        << ": textured " << text(textured[i].mean) << " spread "
                                        << textured[i].green_spread << ", flat " << text(flat[i].mean)
                                        << " spread " << flat[i].green_spread);
        // Untextured, the lit and fogged green changes only with the distance: along a
        // row the pixels are alike.
        EXPECT_LE(flat[i].largest_step, 2);
        if (i < NEAR_PATCHES) {
            EXPECT_GT(flat[i].mean.g, flat[i].mean.r + 50);
            EXPECT_GT(flat[i].mean.g, flat[i].mean.b + 100);
        }
        // The texture shades the green and only the green: red and blue are the fog's.
        EXPECT_GE(textured[i].largest_step, 6);
        EXPECT_GT(textured[i].green_spread, flat[i].green_spread + 2);
        EXPECT_LT(textured[i].mean.g, flat[i].mean.g);
        EXPECT_NEAR(textured[i].mean.r, flat[i].mean.r, 3);
        EXPECT_NEAR(textured[i].mean.b, flat[i].mean.b, 3);
    }
}

TEST_F(ScenePictures, HorizonWallAndDomesFromPlayerOnesViewpoint)
{
    const Duel duel;
    duel.draw();

    // Far away the field fades into the fog, whose colour is the clear colour.
    for (int x = 0; x < SCREEN_W; x += 20) {
        const Rgb c = read_pixel(x, 1, GL_BACK);
        EXPECT_LE(distance(c, Rgb{204, 51, 51}), 3) << "horizon at x " << x << ": " << text(c);
    }

    const Pixel dome1 = project(duel.cam, duel.player1.x, -5, duel.player1.z);
    const Pixel dome2 = project(duel.cam, duel.player2.x, -5, duel.player2.z);
    const Pixel wall = project(duel.cam, -1.5, -3, 10);   // the side facing player 1
    const Rgb wall_colour = at(wall);
    EXPECT_GT(wall.x, dome1.x);
    EXPECT_LT(wall.x, dome2.x);
    // Brick red under the wall's warm tint, nothing of the field's green.
    EXPECT_GT(wall_colour.r, wall_colour.g + 50) << text(wall_colour);
    EXPECT_GT(wall_colour.r, wall_colour.b + 50) << text(wall_colour);

    const Rgb shown1 = at(dome1), shown2 = at(dome2);
    duel.draw(false, false);
    const Rgb hidden1 = at(dome1), hidden2 = at(dome2);
    SCOPED_TRACE("player 1's dome " + text(shown1) + " over " + text(hidden1) + ", player 2's " +
                 text(shown2) + " over " + text(hidden2));
    // Player 1 is blue: the fog reddens it, but its blue stands well above its green.
    EXPECT_GT(shown1.b, hidden1.b + 50);
    EXPECT_GT(shown1.b, shown1.g + 30);
    // Player 2 is red with equal green and blue.
    EXPECT_GT(shown2.r, hidden2.r + 50);
    EXPECT_GT(shown2.r, 2 * shown2.g);
    EXPECT_NEAR(shown2.g, shown2.b, 5);
}

TEST_F(ScenePictures, FieldShadeDoesNotDependOnWhatWasDrawnBefore)
{
    test_context().texturing = 0;
    const Duel duel;
    Rgb shade[2];
    const GLfloat normals_left_behind[2][3] = {{0, -1, 0}, {1, 0, 0}};
    for (int i = 0; i < 2; ++i) {
        glNormal3fv(normals_left_behind[i]);
        duel.draw();
        shade[i] = at(FIELD_PATCHES[0]);
    }
    EXPECT_LE(distance(shade[0], shade[1]), 1) << text(shade[0]) << " and " << text(shade[1]);
}

TEST_F(ScenePictures, WallStandsAcrossTheMiddleAsHighAsItsHeight)
{
    test_context().texturing = 0;
    Duel duel;
    // Looking along the wall's length at its far end, face on.
    duel.cam.set_position(0, -3, 60);
    duel.cam.set_direction(0, -3, 0);
    for (int value : {0, 32767}) {
        {
            FixedRand rand({value});
            duel.terrain.new_wall(draw_wall_height(FixedRand::next));
        }
        const GLfloat top = duel.terrain.wall_height - 5;
        duel.draw();
        save_screenshot("scene_wall_end_on_" + std::to_string(value), GL_BACK);
        const Rgb wall = at(project(duel.cam, 0, -4, 20));
        SCOPED_TRACE("wall height " + std::to_string(duel.terrain.wall_height) + ", wall " + text(wall));
        // The wall spans x from -1.5 to 1.5, where the shot meets it.
        for (double x : {-1.4, -0.7, 0.7, 1.4})
            EXPECT_LE(distance(at(project(duel.cam, x, -4, 20)), wall), 3) << "x " << x;
        for (double x : {-1.6, 1.6, -2.5, 2.5})
            EXPECT_GT(distance(at(project(duel.cam, x, -4, 20)), wall), 40) << "x " << x;
        // Its top follows the new height, drawn from the same list.
        EXPECT_LE(distance(at(project(duel.cam, 0, top - 0.1, 20)), wall), 3);
        EXPECT_GT(distance(at(project(duel.cam, 0, top + 0.1, 20)), wall), 40);
    }
}
