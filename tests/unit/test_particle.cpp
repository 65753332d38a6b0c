// An explosion's fragment: its random velocity, and its straight flight.
// GoogleTest first: the X11 headers that come with AllegroGL define None as a macro.
#include <gtest/gtest.h>

#include "particle.h"

#include "../support/fixed_rand.h"
#include "../support/scene_probe.h"

// Checks a particle against a scripted random generator, so each expected velocity can be worked
// out from the draws it was given. FixedRand supplies the draws and counts them, the Particle
// constructor consumes them, and ParticleInspector reads velocity, position and colour back. The
// script must be in place before the particle is built, because the velocity is settled there.
TEST(Particle, VelocityTakesThreeDrawsInOrderEachShiftedToMinusHalfToHalf)
{
    struct Case {
        int x, y, z;
        GLfloat vx, vy, vz;
    };
    // The rows cover both ends of the range and the two draws beside its middle: 16383 gives about
    // -0.000015 and 16384 about +0.000015.
    const Case cases[] = {
        {0, 32767, 16383, -0.5f, 0.5f, 16383 / 32767.0f - 0.5f},
        {32767, 0, 16384, 0.5f, -0.5f, 16384 / 32767.0f - 0.5f},
        {1, 32766, 8000, 1 / 32767.0f - 0.5f, 32766 / 32767.0f - 0.5f, 8000 / 32767.0f - 0.5f},
    };
    for (const Case &c : cases) {
        FixedRand rand({c.x, c.y, c.z});
        const Particle p(0.1f, 0.2f, 0.3f);
        EXPECT_EQ(FixedRand::taken(), 3u);
        GLfloat v[3], at[3], rgb[3];
        ParticleInspector::velocity(p, v);
        ParticleInspector::position(p, at);
        ParticleInspector::colour(p, rgb);
        EXPECT_FLOAT_EQ(v[0], c.vx);
        EXPECT_FLOAT_EQ(v[1], c.vy);
        EXPECT_FLOAT_EQ(v[2], c.vz);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NE(v[axis], 0.0f);
            EXPECT_EQ(at[axis], 0.0f);
        }
        EXPECT_EQ(rgb[0], 0.1f);
        EXPECT_EQ(rgb[1], 0.2f);
        EXPECT_EQ(rgb[2], 0.3f);
    }
}

TEST(Particle, NoVelocityComponentIsEverZero)
{
    // Every value the generator can give, in turn on each axis.
    FixedRand rand([] {
        std::vector<int> all;
        for (int v = 0; v <= 32767; ++v)
            all.push_back(v);
        return all;
    }());
    // 32768 is not a multiple of 3, so a value moves to another axis on each pass over the list.
    // The loop takes 9 * 32768 draws and counts on the list starting over.
    for (int i = 0; i < 3 * 32768; ++i) {
        const Particle p(1, 1, 1);
        GLfloat v[3];
        ParticleInspector::velocity(p, v);
        for (int axis = 0; axis < 3; ++axis) {
            ASSERT_NE(v[axis], 0.0f);
            ASSERT_GE(v[axis], -0.5f);
            ASSERT_LE(v[axis], 0.5f);
        }
    }
}

TEST(Particle, FliesInAStraightLineFromWhereItIsSet)
{
    FixedRand rand({3000, 29000, 12345});
    Particle p(1, 0.3f, 0.3f);
    GLfloat v[3];
    ParticleInspector::velocity(p, v);
    p.set(12.5f, -5.0f, 9.0f);

    GLfloat expected[3] = {12.5f, -5.0f, 9.0f};
    // The sum repeats the flight's own additions, since 100 * v could round differently and fail
    // the exact comparison below.
    for (int tick = 0; tick < 100; ++tick) {
        p.move();
        for (int axis = 0; axis < 3; ++axis)
            expected[axis] += v[axis];   // tick by tick, in single precision
    }
    GLfloat at[3], v_after[3];
    ParticleInspector::position(p, at);
    ParticleInspector::velocity(p, v_after);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(at[axis], expected[axis]);
        EXPECT_EQ(v_after[axis], v[axis]);
    }

    // Moving it elsewhere keeps the velocity it was born with.
    p.set(0, 0, 0);
    ParticleInspector::velocity(p, v_after);
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_EQ(v_after[axis], v[axis]);
    // Still the constructor's three draws: set and move take none.
    EXPECT_EQ(FixedRand::taken(), 3u);
}
