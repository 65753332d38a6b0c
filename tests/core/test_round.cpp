// A new game's set-up as the random source draws it.
#include <gtest/gtest.h>

#include "round.h"

#include "../support/fixed_rand.h"

#include <vector>

// Feeds scripted draws to draw_round_setup and checks which field each one reaches. A list of one
// value serves all five draws and gives the ends of the ranges; the mixed lists show the order.
// Player 2's x runs backwards: draw 0 gives 17, draw 32767 gives 9.
TEST(RoundSetup, FiveDrawsInTheOrderXXZZWall)
{
    struct Case {
        std::vector<int> values;
        float x1, x2, z1, z2, wall;
    };
    const Case cases[] = {
        {{0}, -17.0f, 17.0f, 7.0f, 7.0f, 3.5f},
        {{32767}, -9.0f, 9.0f, 15.0f, 15.0f, 6.5f},
        {{32767, 0, 0, 32767, 0}, -9.0f, 17.0f, 7.0f, 15.0f, 3.5f},
        {{0, 32767, 32767, 0, 32767}, -17.0f, 9.0f, 15.0f, 7.0f, 6.5f},
    };
    for (const Case &c : cases) {
        FixedRand rand(c.values);
        const RoundSetup setup = draw_round_setup(FixedRand::next);
        EXPECT_EQ(FixedRand::taken(), 5u);
        EXPECT_EQ(setup.player1_x, c.x1);
        EXPECT_EQ(setup.player2_x, c.x2);
        EXPECT_EQ(setup.player1_z, c.z1);
        EXPECT_EQ(setup.player2_z, c.z2);
        EXPECT_EQ(setup.wall_height, c.wall);
    }
}
