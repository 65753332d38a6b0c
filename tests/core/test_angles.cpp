// Degrees to radians, as the shot's trigonometry takes them.
#include <gtest/gtest.h>

#include "constants.h"

TEST(DegToRad, RoundsOnceToFloatFromDoubleArithmetic)
{
    struct Case {
        float degrees, radians;
    };
    const Case cases[] = {
        {180.0f, 3.1415927f},
        {90.0f, 1.5707964f},
        {-90.0f, -1.5707964f},
        {0.0f, 0.0f},
        {360.0f, 6.2831855f},
        // Single-precision arithmetic all the way would give 0.0174532942 and 0.122173056.
        {1.0f, 0.0174532924f},
        {7.0f, 0.122173049f},
    };
    for (const Case &c : cases)
        EXPECT_EQ(deg_to_rad(c.degrees), c.radians) << c.degrees << " degrees";
}
