// The scene objects in a real OpenGL context: their display lists made and freed, the
// cannon's barrel pointing where the shot will fly, a particle's triangle, and the
// set-up of a round.
// GoogleTest first: the X11 headers that come with AllegroGL define None as a macro.
#include <gtest/gtest.h>

#include "actions.h"
#include "camera.h"
#include "cannon.h"
#include "ground.h"
#include "misc.h"
#include "particle.h"
#include "round.h"

#include "fixed_rand.h"
#include "gl_window.h"
#include "scene_probe.h"

#include <cmath>
#include <set>
#include <vector>

namespace {

class SceneObjects : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        open_test_window();
        load_test_datafiles();
    }
};

std::set<GLuint> live_lists()
{
    std::set<GLuint> names;
    for (GLuint name = 1; name <= 4096; ++name)
        if (glIsList(name))
            names.insert(name);
    return names;
}

// A vertex that feedback mode reports, turned back into world units through the
// orthographic box the test set up (modelview identity).
struct FedVertex {
    GLfloat x, y, z;
    GLfloat r, g, b;
};

const GLfloat BOX = 10.0f;   // the orthographic box runs from -BOX to BOX on every axis

// Runs `draw` in feedback mode under glOrtho(-BOX..BOX) and returns the vertices of
// every polygon it emitted, with their colours.
template <typename Draw>
std::vector<FedVertex> feedback_vertices(Draw draw)
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-BOX, BOX, -BOX, BOX, -BOX, BOX);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glPushAttrib(GL_ENABLE_BIT);
    // Unlit and unfogged, the reported colour is the colour the object asked for.
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);

    std::vector<GLfloat> buffer(1 << 20);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint used = glRenderMode(GL_RENDER);

    glPopAttrib();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);

    EXPECT_GT(used, 0) << "nothing emitted, or the feedback buffer overflowed";
    const int per_vertex = 7;   // x, y, z, then r, g, b, a
    std::vector<FedVertex> vertices;
    for (GLint at = 0; at < used;) {
        const GLint token = static_cast<GLint>(buffer[at++]);
        int count = 0;
        if (token == GL_POLYGON_TOKEN)
            count = static_cast<int>(buffer[at++]);
        else if (token == GL_PASS_THROUGH_TOKEN) {
            ++at;
            continue;
        } else {
            ADD_FAILURE() << "unexpected feedback token " << token;
            break;
        }
        for (int i = 0; i < count; ++i, at += per_vertex) {
            const GLfloat *v = &buffer[at];
            vertices.push_back({(v[0] / SCREEN_W * 2 - 1) * BOX, (v[1] / SCREEN_H * 2 - 1) * BOX,
                                -(v[2] * 2 - 1) * BOX, v[3], v[4], v[5]});
        }
    }
    return vertices;
}

bool same_colour(const FedVertex &v, GLfloat r, GLfloat g, GLfloat b)
{
    return std::fabs(v.r - r) < 0.01f && std::fabs(v.g - g) < 0.01f && std::fabs(v.b - b) < 0.01f;
}

}

TEST_F(SceneObjects, WallIsRecordedAfreshIntoItsOneListAndEveryListIsFreed)
{
    const std::set<GLuint> before = live_lists();
    {
        Ground terrain(test_context());
        const std::set<GLuint> built = live_lists();
        EXPECT_EQ(built.size(), before.size() + 2);   // the field and the wall
        for (int game = 0; game < 100; ++game)
            terrain.new_wall(draw_wall_height(c_library_rand));
        EXPECT_EQ(live_lists(), built);
    }
    EXPECT_EQ(live_lists(), before);
    {
        Cannon player1(-15, 10, P1R, P1G, P1B);
        Cannon player2(15, 10, P2R, P2G, P2B);
        EXPECT_EQ(live_lists().size(), before.size() + 4);   // a dome and a barrel each
    }
    EXPECT_EQ(live_lists(), before);
}

TEST_F(SceneObjects, CannonDrawLeavesMatrixAndCullingAsFoundAndTexturingOff)
{
    const Cannon cannon(-12, 9, P1R, P1G, P1B);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1, 2, 3);
    glRotatef(20, 0, 1, 0);
    GLfloat before[16], after[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, before);
    glEnable(GL_TEXTURE_2D);
    cannon.draw();
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(after[i], before[i]) << "matrix element " << i;
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SceneObjects, BarrelPointsAlongTheAimInThePlayersDarkerColour)
{
    struct Aim {
        GLfloat alpha, theta;
    };
    const Aim aims[] = {{0, 0}, {90, 37}, {30, 180}, {45, 90}, {20, -90}, {50, 0}, {10, 300}};
    Cannon cannon(1, -2, P2R, P2G, P2B);
    for (const Aim &aim : aims) {
        SCOPED_TRACE(testing::Message() << "alpha " << aim.alpha << ", theta " << aim.theta);
        cannon.alpha = aim.alpha;
        cannon.theta = aim.theta;
        const std::vector<FedVertex> vertices = feedback_vertices([&] { cannon.draw(); });

        // The muzzle: the barrel's vertices farthest from the dome's centre, a ring
        // around the barrel's axis 3.5 units out.
        GLfloat sum[3] = {0, 0, 0};
        int muzzle = 0, dome = 0;
        for (const FedVertex &v : vertices) {
            if (same_colour(v, P2R, P2G, P2B))
                ++dome;
            if (!same_colour(v, P2R - 0.2f, P2G - 0.2f, P2B - 0.2f))
                continue;
            const GLfloat d[3] = {v.x - 1, v.y + 5, v.z + 2};
            if (std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) < 3.45f)
                continue;
            for (int k = 0; k < 3; ++k)
                sum[k] += d[k];
            ++muzzle;
        }
        EXPECT_GT(dome, 0);
        ASSERT_GT(muzzle, 0);
        const double a = aim.alpha * M_PI / 180, t = aim.theta * M_PI / 180;
        const double expected[3] = {std::cos(a) * std::cos(t), std::sin(a), -std::cos(a) * std::sin(t)};
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(sum[k] / muzzle, 3.5 * expected[k], 0.02) << "axis " << k;
    }
}

TEST_F(SceneObjects, ParticleTriangleLiesOnThePositiveSideOfItsPosition)
{
    // Three numbers for the velocity, then the six offsets of one draw: the lowest,
    // the highest and some between.
    FixedRand rand({100, 200, 300, 0, 32767, 16384, 1, 32766, 8000});
    Particle particle(0.9f, 0.5f, 0.1f, FixedRand::next);
    particle.set(0.25f, -1.5f, 2.0f);
    glDisable(GL_CULL_FACE);   // the test reads the triangle whichever way it faces
    const std::vector<FedVertex> vertices = feedback_vertices([&] {
        glBegin(GL_TRIANGLES);
        draw_particle(particle, FixedRand::next);
        glEnd();
    });
    glEnable(GL_CULL_FACE);
    EXPECT_EQ(FixedRand::taken(), 9u);

    auto offset = [](int value) { return 0.5f * value / 32767.0f; };
    const GLfloat expected[3][3] = {
        {0.25f, -1.5f + offset(0), 2.0f + offset(32767)},
        {0.25f + offset(16384), -1.5f, 2.0f + offset(1)},
        {0.25f + offset(32766), -1.5f + offset(8000), 2.0f},
    };
    ASSERT_EQ(vertices.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(vertices[i].x, expected[i][0], 1e-4) << "vertex " << i;
        EXPECT_NEAR(vertices[i].y, expected[i][1], 1e-4) << "vertex " << i;
        EXPECT_NEAR(vertices[i].z, expected[i][2], 1e-4) << "vertex " << i;
        EXPECT_TRUE(same_colour(vertices[i], 0.9f, 0.5f, 0.1f));
    }
}

TEST_F(SceneObjects, NewRoundPlacesAimsAndRaisesTheWallFromFiveDrawsInOrder)
{
    struct Case {
        std::vector<int> values;
        GLfloat x1, x2, z1, z2, wall;
    };
    const Case cases[] = {
        {{0}, -17, 17, 7, 7, 3.5f},
        {{32767}, -9, 9, 15, 15, 6.5f},
        // Quarters of the range show which value went where: x1, x2, z1, z2, wall.
        {{0, 8192, 16384, 24575, 32767}, -17, 15, 11, 13, 6.5f},
        {{32767, 24575, 16384, 8192, 0}, -9, 11, 11, 9, 3.5f},
    };
    Context &ctx = test_context();
    Ground terrain(ctx);
    Camera cam;
    Cannon player1(-15, 10, P1R, P1G, P1B);
    Cannon player2(15, 10, P2R, P2G, P2B);
    player1.score = 1;
    player2.score = 2;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "first value " << c.values[0]);
        player1.alpha = player2.alpha = 77;
        player1.theta = player2.theta = 45;
        player1.power = player2.power = 99;
        cam.set_position(5, 6, 7);
        cam.set_direction(1, 1, 1);
        const std::set<GLuint> lists = live_lists();
        {
            FixedRand rand(c.values);
            ctx.rand = FixedRand::next;
            new_round(ctx, player1, player2, terrain, cam);
            ctx.rand = c_library_rand;
            EXPECT_EQ(FixedRand::taken(), 5u);
        }
        EXPECT_NEAR(player1.x, c.x1, 1e-3);
        EXPECT_NEAR(player2.x, c.x2, 1e-3);
        EXPECT_NEAR(player1.z, c.z1, 1e-3);
        EXPECT_NEAR(player2.z, c.z2, 1e-3);
        EXPECT_NEAR(terrain.wall_height, c.wall, 1e-6);
        EXPECT_EQ(player1.power, 50.0f);
        EXPECT_EQ(player2.power, 50.0f);
        EXPECT_EQ(player1.alpha, 30.0f);
        EXPECT_EQ(player2.alpha, 30.0f);
        EXPECT_EQ(player1.theta, 0.0f);
        EXPECT_EQ(player2.theta, 180.0f);
        EXPECT_EQ(player1.score, 1);
        EXPECT_EQ(player2.score, 2);
        EXPECT_EQ(cam.posx, 0.0f);
        EXPECT_EQ(cam.posy, 0.0f);
        EXPECT_EQ(cam.posz, 0.0f);
        GLfloat at[3];
        CameraInspector::look_at(cam, at);
        EXPECT_EQ(at[0], 0.0f);
        EXPECT_EQ(at[1], -5.0f);
        EXPECT_EQ(at[2], 10.0f);
        EXPECT_EQ(live_lists(), lists);
    }
    // The extremes are reached exactly.
    {
        FixedRand rand({32767});
        ctx.rand = FixedRand::next;
        new_round(ctx, player1, player2, terrain, cam);
        ctx.rand = c_library_rand;
    }
    EXPECT_EQ(player1.x, -9.0f);
    EXPECT_EQ(player2.z, 15.0f);
    EXPECT_EQ(terrain.wall_height, 6.5f);
}
