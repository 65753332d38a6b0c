// The controls card drawn over a frame in a real window: its own colours come through
// whatever 3D state the frame left on, it stands in the middle of the screen clear of the
// aiming panel, and it paints nothing outside itself.
// GoogleTest first: the X11 headers that come with AllegroGL define None as a macro.
#include <gtest/gtest.h>

#include "gl_window.h"
#include "render.h"

namespace {

bool same(const Rgb &a, const Rgb &b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
std::string str(const Rgb &c)
{
    return std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b);
}

} // namespace

TEST(ControlsCard, DrawnOverTheFrameInItsOwnColoursAndNowhereElse)
{
    open_test_window();
    load_test_datafiles();
    // A frame as a phase leaves it: cleared to the game's red, with texturing, lighting
    // and fog on, as the 3D scene has them.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
    glEnable(GL_FOG);
    const Rgb behind = read_pixel(10, 10);
    draw_controls_card(test_context());

    // 500 x 420 in the middle of 800 x 600: from (150, 90) to (649, 509).
    const Rgb rim = {255, 248, 228}, ground = {20, 30, 60};
    EXPECT_TRUE(same(read_pixel(150, 90), rim)) << str(read_pixel(150, 90));
    EXPECT_TRUE(same(read_pixel(649, 509), rim)) << str(read_pixel(649, 509));
    EXPECT_TRUE(same(read_pixel(160, 300), ground)) << str(read_pixel(160, 300));
    EXPECT_TRUE(same(read_pixel(640, 100), ground)) << str(read_pixel(640, 100));
    // Nothing outside: the frame's own pixels just beyond each edge, and over the aiming
    // panel's corner (the panel is under 150 pixels wide).
    for (const auto &p : {std::pair<int, int>{149, 300}, {650, 300}, {400, 89}, {400, 510}, {140, 560}})
        EXPECT_TRUE(same(read_pixel(p.first, p.second), behind))
            << p.first << ", " << p.second << ": " << str(read_pixel(p.first, p.second));
    // The 3D state is the frame's again afterwards.
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    save_screenshot("controls_card");
}
