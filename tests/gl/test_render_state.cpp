// The fixed OpenGL state the whole game draws with, read back from a real context, and
// the 2D drawing that goes on top of it.
// GoogleTest first: the X11 headers that come with AllegroGL define None as a macro.
#include <gtest/gtest.h>

#include "gl_window.h"
#include "render.h"

#include <cmath>
#include <vector>

namespace {

std::vector<float> get_floats(GLenum what, int n)
{
    std::vector<float> v(n);
    glGetFloatv(what, v.data());
    return v;
}

std::vector<float> light0(GLenum what)
{
    std::vector<float> v(4);
    glGetLightfv(GL_LIGHT0, what, v.data());
    return v;
}

std::vector<float> front_material(GLenum what, int n)
{
    std::vector<float> v(4);
    glGetMaterialfv(GL_FRONT, what, v.data());
    v.resize(n);
    return v;
}

int get_int(GLenum what)
{
    GLint v = 0;
    glGetIntegerv(what, &v);
    return v;
}

void expect_near(const std::vector<float> &got, const std::vector<float> &want, const char *what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-5) << what << " [" << i << "]";
}

const GLenum GAME_CAPS[] = {GL_DEPTH_TEST, GL_TEXTURE_2D, GL_FOG, GL_COLOR_MATERIAL,
                            GL_LIGHTING, GL_LIGHT0, GL_BLEND, GL_CULL_FACE};

class RenderState : public ::testing::Test {
protected:
    void SetUp() override { open_test_window(800, 600); }
};

} // namespace

TEST_F(RenderState, SetupGivesTheGamesFogLightMaterialAndBlending)
{
    expect_near(get_floats(GL_COLOR_CLEAR_VALUE, 4), {0.8f, 0.2f, 0.2f, 1.0f}, "clear colour");
    expect_near(get_floats(GL_FOG_COLOR, 4), {0.8f, 0.2f, 0.2f, 1.0f}, "fog colour");
    expect_near(get_floats(GL_FOG_DENSITY, 1), {0.02f}, "fog density");
    EXPECT_EQ(get_int(GL_FOG_MODE), GL_EXP);

    expect_near(light0(GL_AMBIENT), {0.7f, 0.7f, 0.7f, 1.0f}, "light ambient");
    expect_near(light0(GL_DIFFUSE), {0.7f, 0.7f, 0.7f, 1.0f}, "light diffuse");
    expect_near(light0(GL_SPECULAR), {1.0f, 1.0f, 1.0f, 1.0f}, "light specular");
    // Read back in eye coordinates: given while the model-view matrix was the identity,
    // and a direction (w = 0), up and to the left of the eye.
    expect_near(light0(GL_POSITION), {-10.0f, 50.0f, 0.0f, 0.0f}, "light position");

    EXPECT_EQ(get_int(GL_COLOR_MATERIAL_FACE), GL_FRONT);
    EXPECT_EQ(get_int(GL_COLOR_MATERIAL_PARAMETER), GL_AMBIENT_AND_DIFFUSE);
    expect_near(front_material(GL_SPECULAR, 4), {1.0f, 1.0f, 1.0f, 1.0f}, "material specular");
    expect_near(front_material(GL_SHININESS, 1), {128.0f}, "material shininess");

    EXPECT_EQ(get_int(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(get_int(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);

    for (GLenum cap : GAME_CAPS)
        EXPECT_TRUE(glIsEnabled(cap)) << "capability 0x" << std::hex << cap;
    for (GLenum cap : {GL_NORMALIZE, GL_ALPHA_TEST, GL_LIGHT1, GL_SCISSOR_TEST})
        EXPECT_FALSE(glIsEnabled(cap)) << "capability 0x" << std::hex << cap;

    // What the game leaves at OpenGL's own defaults.
    EXPECT_EQ(get_int(GL_DEPTH_FUNC), GL_LESS);
    EXPECT_EQ(get_int(GL_CULL_FACE_MODE), GL_BACK);
    EXPECT_EQ(get_int(GL_FRONT_FACE), GL_CCW);
    EXPECT_EQ(get_int(GL_SHADE_MODEL), GL_SMOOTH);
    expect_near(get_floats(GL_LIGHT_MODEL_AMBIENT, 4), {0.2f, 0.2f, 0.2f, 1.0f}, "global ambient");
}

TEST_F(RenderState, PrepareRenderingGivesTheWholeWindowAndTheGamesPerspective)
{
    prepare_rendering();
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], 800);
    EXPECT_EQ(viewport[3], 600);
    EXPECT_EQ(get_int(GL_MATRIX_MODE), GL_PROJECTION);

    // 45 degrees vertically, aspect 800 / 600, near 1, far 500, written out by hand.
    const double f = 1.0 / std::tan(45.0 / 2.0 * M_PI / 180.0);
    const double aspect = 800.0 / 600.0, near_plane = 1.0, far_plane = 500.0;
    std::vector<float> want(16, 0.0f);
    want[0] = static_cast<float>(f / aspect);
    want[5] = static_cast<float>(f);
    want[10] = static_cast<float>((far_plane + near_plane) / (near_plane - far_plane));
    want[11] = -1.0f;
    want[14] = static_cast<float>(2.0 * far_plane * near_plane / (near_plane - far_plane));
    expect_near(get_floats(GL_PROJECTION_MATRIX, 16), want, "projection");
}

TEST_F(RenderState, WithoutTexturingOnlyTheTextureCapabilityStaysOff)
{
    Context &ctx = test_context();
    glDisable(GL_TEXTURE_2D);
    ctx.texturing = 0;
    setup(ctx);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    for (GLenum cap : GAME_CAPS) {
        if (cap == GL_TEXTURE_2D)
            continue;
        EXPECT_TRUE(glIsEnabled(cap)) << "capability 0x" << std::hex << cap;
    }
    ctx.texturing = 1;
    setup(ctx);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
}

// 2D drawing over a frame whose 3D state is all on, with a texture still bound as the
// ground leaves it: Allegro's colours come out exact, and afterwards the 3D state is
// back whole.
TEST_F(RenderState, TwoDimensionalDrawingKeepsItsColoursAndPutsThe3DStateBack)
{
    GLuint texture;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const unsigned char green[4] = {10, 200, 10, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, green);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    std::vector<float> projection_before = get_floats(GL_PROJECTION_MATRIX, 16);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    begin_2d();
    EXPECT_EQ(get_int(GL_BLEND_SRC), GL_ONE);
    EXPECT_EQ(get_int(GL_BLEND_DST), GL_ZERO);
    for (GLenum cap : {GL_TEXTURE_2D, GL_LIGHTING, GL_FOG})
        EXPECT_FALSE(glIsEnabled(cap)) << "3D capability 0x" << std::hex << cap << " on in 2D";
    rectfill(screen, 0, 0, SCREEN_W, SCREEN_H, makecol(23, 140, 201));
    rectfill(screen, 100, 100, 199, 149, makecol(250, 200, 10));
    rect(screen, 300, 300, 340, 330, makecol(255, 255, 255));
    draw_pointer(500, 400);
    end_2d();

    const Rgb sky = {23, 140, 201}, yellow = {250, 200, 10}, white = {255, 255, 255}, black = {0, 0, 0};
    const struct {
        int x, y;
        Rgb want;
    } samples[] = {
        {5, 5, sky}, {790, 590, sky}, {150, 120, yellow},
        {300, 315, white}, {320, 330, white},   // the outline's left and bottom edges
        {320, 315, sky},                        // inside it, untouched
        {500, 400, white}, {502, 400, white},   // the pointer's dot
        {503, 400, black}, {500, 397, black},   // its ring
        {505, 400, sky},
    };
    for (const auto &s : samples) {
        const Rgb got = read_pixel(s.x, s.y, GL_BACK);
        EXPECT_TRUE(got.r == s.want.r && got.g == s.want.g && got.b == s.want.b)
            << "at " << s.x << ", " << s.y << ": " << got.r << " " << got.g << " " << got.b;
    }

    for (GLenum cap : GAME_CAPS)
        EXPECT_TRUE(glIsEnabled(cap)) << "capability 0x" << std::hex << cap;
    EXPECT_EQ(get_int(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(get_int(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(get_int(GL_MATRIX_MODE), GL_MODELVIEW);
    expect_near(get_floats(GL_PROJECTION_MATRIX, 16), projection_before, "projection after 2D");
    glDeleteTextures(1, &texture);
}
