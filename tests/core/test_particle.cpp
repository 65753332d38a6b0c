// An explosion's fragment: its random velocity, and its straight flight.
#include <gtest/gtest.h>

#include "particle.h"

#include "../support/fixed_rand.h"

#include <vector>

// Builds particles from scripted draws and checks their velocity, starting point, colour and
// flight. A draw d becomes d / 32767 - 0.5, taken for x, y and z in that order, and move() adds
// this velocity to the position once per tick. FixedRand::next is passed as a plain function, so a
// FixedRand holding the values must be set up before a Particle is made.
TEST(Particle, VelocityTakesThreeDrawsInOrderEachShiftedToMinusHalfToHalf)
{
    struct Case {
        int x, y, z;
        float vx, vy, vz;
    };
    const Case cases[] = {
        {0, 32767, 16383, -0.5f, 0.5f, 16383 / 32767.0f - 0.5f},
        {32767, 0, 16384, 0.5f, -0.5f, 16384 / 32767.0f - 0.5f},
        {1, 32766, 8000, 1 / 32767.0f - 0.5f, 32766 / 32767.0f - 0.5f, 8000 / 32767.0f - 0.5f},
    };
    for (const Case &c : cases) {
        FixedRand rand({c.x, c.y, c.z});
        const Particle p(0.1f, 0.2f, 0.3f, FixedRand::next);
        EXPECT_EQ(FixedRand::taken(), 3u);
        EXPECT_FLOAT_EQ(p.x_mov, c.vx);
        EXPECT_FLOAT_EQ(p.y_mov, c.vy);
        EXPECT_FLOAT_EQ(p.z_mov, c.vz);
        for (const float v : {p.x_mov, p.y_mov, p.z_mov})
            EXPECT_NE(v, 0.0f);
        for (const float at : {p.x, p.y, p.z})
            EXPECT_EQ(at, 0.0f);
        EXPECT_EQ(p.red, 0.1f);
        EXPECT_EQ(p.green, 0.2f);
        EXPECT_EQ(p.blue, 0.3f);
    }
}

// As 32767 is odd, no draw lands on exactly one half: the nearest, 16383 and 16384, give about
// -0.000015 and 0.000015.
TEST(Particle, NoVelocityComponentIsEverZero)
{
    // Every value the generator can give, in turn on each axis.
    FixedRand rand([] {
        std::vector<int> all;
        for (int v = 0; v <= 32767; ++v)
            all.push_back(v);
        return all;
    }());
    // Three draws per particle do not divide 32768 evenly, so each time the list starts over its
    // values move to another axis.
    for (int i = 0; i < 3 * 32768; ++i) {
        const Particle p(1, 1, 1, FixedRand::next);
        for (const float v : {p.x_mov, p.y_mov, p.z_mov}) {
            ASSERT_NE(v, 0.0f);
            ASSERT_GE(v, -0.5f);
            ASSERT_LE(v, 0.5f);
        }
    }
}

TEST(Particle, FliesInAStraightLineFromWhereItIsSet)
{
    FixedRand rand({3000, 29000, 12345});
    Particle p(1, 0.3f, 0.3f, FixedRand::next);
    const float v[3] = {p.x_mov, p.y_mov, p.z_mov};
    p.set(12.5f, -5.0f, 9.0f);

    // Summed like move() does it, since start + 100 * v could round differently and fail the exact
    // comparison.
    float expected[3] = {12.5f, -5.0f, 9.0f};
    for (int tick = 0; tick < 100; ++tick) {
        p.move();
        for (int axis = 0; axis < 3; ++axis)
            expected[axis] += v[axis];   // tick by tick, in single precision
    }
    EXPECT_EQ(p.x, expected[0]);
    EXPECT_EQ(p.y, expected[1]);
    EXPECT_EQ(p.z, expected[2]);
    EXPECT_EQ(p.x_mov, v[0]);
    EXPECT_EQ(p.y_mov, v[1]);
    EXPECT_EQ(p.z_mov, v[2]);

    // Moving it elsewhere keeps the velocity it was born with.
    p.set(0, 0, 0);
    EXPECT_EQ(p.x_mov, v[0]);
    EXPECT_EQ(p.y_mov, v[1]);
    EXPECT_EQ(p.z_mov, v[2]);
    // Still the three draws of the constructor: set() and move() take none.
    EXPECT_EQ(FixedRand::taken(), 3u);
}
