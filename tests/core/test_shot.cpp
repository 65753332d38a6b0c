// The shot's flight as plain data: where it starts, which way it leaves the barrel, the
// two hit tests, how a flight that hit one thing and then another ends, and the bursts.
#include <gtest/gtest.h>

#include "frame_loop.h"
#include "shot.h"
#include "../../data/sounds.h"
#include "../support/fixed_rand.h"

#include <atomic>
#include <cmath>
#include <vector>

namespace {

const ShotTarget FAR_TARGET = {15.0f, 10.0f, 5.0f};   // player 2's place; wall top at y = 0

// Runs ticks until the shot is a good way below the ground, as one long batch of ticks
// would, and returns what each tick left in object_hit.
std::vector<int> fly_through(Shot &shot, const ShotTarget &target)
{
    std::vector<int> hits;
    while (shot.y > -8.0f) {
        shot_tick(shot, target);
        hits.push_back(shot.object_hit);
    }
    return hits;
}

// True if one tick left `first` and the very next one `second`.
bool turns(const std::vector<int> &hits, int first, int second)
{
    for (size_t i = 1; i < hits.size(); ++i)
        if (hits[i - 1] == first && hits[i] == second)
            return true;
    return false;
}

} // namespace

TEST(Shot, StartsInsideTheFiringCannonAndItsFirstTickLiftsItOneUnitAboveTheGround)
{
    Shot shot = launch_shot(-15.0f, 10.0f, 30.0f, 0.0f, 50.0f);
    EXPECT_EQ(shot.x, -15.0f);
    EXPECT_EQ(shot.y, -4.9999f);
    EXPECT_EQ(shot.z, 10.0f);
    EXPECT_TRUE(shot_flying(shot));

    shot_tick(shot, FAR_TARGET);
    EXPECT_EQ(shot.x, -15.0f);
    EXPECT_EQ(shot.y, -4.0f);
    EXPECT_EQ(shot.z, 10.0f);
    EXPECT_FLOAT_EQ(shot.t, 0.05f);
    EXPECT_EQ(shot.object_hit, 0);
}

TEST(Shot, LeavesAlongTheBarrel)
{
    // The barrel points along (cos a cos t, sin a, -cos a sin t): theta 0 towards +x,
    // 90 towards -z, 180 towards -x.
    struct Case {
        float alpha, theta;
        double dx, dy, dz;
    };
    const double c30 = std::sqrt(3.0) / 2;
    const Case cases[] = {
        {30.0f, 0.0f, c30, 0.5, 0.0},
        {30.0f, 90.0f, 0.0, 0.5, -c30},
        {30.0f, 180.0f, -c30, 0.5, 0.0},
        {60.0f, 90.0f, 0.0, c30, -0.5},
    };
    for (const Case &c : cases) {
        const Shot shot = launch_shot(-15.0f, 10.0f, c.alpha, c.theta, 40.0f);
        // Over a short moment gravity has not yet bent the path.
        const float dt = 1e-3f;
        const ShotPoint a = shot_position(shot, 0.0f);
        const ShotPoint b = shot_position(shot, dt);
        const double vx = b.x - a.x, vy = b.y - a.y, vz = b.z - a.z;
        const double length = std::sqrt(vx * vx + vy * vy + vz * vz);
        EXPECT_NEAR(vx / length, c.dx, 2e-3) << "alpha " << c.alpha << " theta " << c.theta;
        EXPECT_NEAR(vy / length, c.dy, 2e-3) << "alpha " << c.alpha << " theta " << c.theta;
        EXPECT_NEAR(vz / length, c.dz, 2e-3) << "alpha " << c.alpha << " theta " << c.theta;
        // Launch speed 0.4 per unit of power.
        EXPECT_NEAR(length / dt, 16.0, 0.05);
    }
}

TEST(Shot, HitsTheCannonWithinOnePointSevenOfItsGroundPoint)
{
    const ShotTarget target = {15.0f, 30.0f, 5.0f};
    EXPECT_EQ(shot_hit({15.0f, -3.4f, 30.0f}, target, 0), 1);   // 1.6 straight above
    EXPECT_EQ(shot_hit({15.0f, -3.3f, 30.0f}, target, 0), 0);   // exactly 1.7 above
    EXPECT_EQ(shot_hit({16.0f, -5.0f, 31.0f}, target, 0), 1);   // 1.41 along the ground
    EXPECT_EQ(shot_hit({16.21f, -5.0f, 31.21f}, target, 0), 0); // 1.71 along the ground
}

TEST(Shot, WallBoxHasItsEdgesIncludedOnEveryFace)
{
    // Wall 5 high: its box spans x -1.5..1.5, y -5..0, z 0..20.
    struct Case {
        ShotPoint at;
        int hit;
    };
    const Case cases[] = {
        {{-1.5f, -2.0f, 10.0f}, 2}, {{-1.51f, -2.0f, 10.0f}, 0},
        {{1.5f, -2.0f, 10.0f}, 2},  {{1.51f, -2.0f, 10.0f}, 0},
        {{0.0f, -5.0f, 10.0f}, 2},  {{0.0f, -5.01f, 10.0f}, 0},
        {{0.0f, 0.0f, 10.0f}, 2},   {{0.0f, 0.01f, 10.0f}, 0},
        {{0.0f, -2.0f, 0.0f}, 2},   {{0.0f, -2.0f, -0.01f}, 0},
        {{0.0f, -2.0f, 20.0f}, 2},  {{0.0f, -2.0f, 20.01f}, 0},
        // The box is centred on x = 0, so part of the drawn wall (x 0..3) lets a shot through.
        {{2.5f, -2.0f, 10.0f}, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shot_hit(c.at, FAR_TARGET, 0), c.hit)
            << "at " << c.at.x << ", " << c.at.y << ", " << c.at.z;
}

TEST(Shot, AHitIsNeverUndoneAndThePointInBothCountsAsTheWall)
{
    const ShotTarget by_the_wall = {1.0f, 10.0f, 5.0f};
    EXPECT_EQ(shot_hit({1.0f, -4.0f, 10.0f}, by_the_wall, 0), 2);   // in both
    EXPECT_EQ(shot_hit({30.0f, 20.0f, 40.0f}, FAR_TARGET, 1), 1);    // nothing here
    EXPECT_EQ(shot_hit({30.0f, 20.0f, 40.0f}, FAR_TARGET, 2), 2);
    EXPECT_EQ(shot_hit({0.0f, -2.0f, 10.0f}, FAR_TARGET, 1), 2);     // wall after the cannon
    EXPECT_EQ(shot_hit({15.0f, -4.0f, 10.0f}, FAR_TARGET, 2), 1);    // cannon after the wall
}

// A shot flown by the frame loop's rule, with ticks_per_batch ticks coming in before
// every frame: the end test before each batch, every tick of the batch run.
ShotEnd fly_in_batches(float from_x, float from_z, const AimValues &values,
                       const ShotTarget &target, int player, int ticks_per_batch)
{
    Shot shot = launch_shot(from_x, from_z, values.alpha, values.theta, values.power);
    std::atomic<int> counter(0);
    frame_loop(counter, [] { return false; }, [&] { return !shot_flying(shot); },
               [&] { shot_step(shot, target); }, [&] { counter += ticks_per_batch; });
    return shot_end(shot, target, player);
}

// However many ticks a frame takes, a flight ends at the tick that hit, where the flight
// flown whole (the host's, the computer's) ends it: a shot that hit the wall never flies
// on into the cannon behind it, nor one that hit the cannon on into the wall.
TEST(Shot, EveryFrameRateEndsAShotWhereTheWholeFlightEndsIt)
{
    const ShotTarget behind_wall = {2.8f, 10.0f, 6.5f};
    const ShotTarget near_target = {-15.0f, 10.0f, 5.0f};
    struct Case {
        const char *what;
        float from_x;
        AimValues values;
        ShotTarget target;
        int player;
        int result;   // as fly_shot has it
    };
    const Case cases[] = {
        {"wall, then the cannon behind it", -15.0f, {32.0f, 30.0f, 0.0f}, behind_wall, 1, 0},
        {"the cannon, then the wall", 15.0f, {30.0f, 30.0f, 180.0f}, behind_wall, 2, 1},
        {"short of the wall", 15.0f, {10.1f, 45.0f, 180.0f}, near_target, 2, 0},
        {"flat into the wall", 15.0f, {40.0f, 15.0f, 180.0f}, near_target, 2, 0},
        {"straight up and back down", -15.0f, {30.0f, 90.0f, 0.0f}, FAR_TARGET, 1, 0},
        {"over the wall onto the cannon", 15.0f, {34.9f, 45.0f, 180.0f}, near_target, 2,
         fly_shot(15.0f, 10.0f, {34.9f, 45.0f, 180.0f}, near_target, 2).result},
    };
    for (const Case &c : cases) {
        const ShotEnd whole = fly_shot(c.from_x, 10.0f, c.values, c.target, c.player);
        EXPECT_EQ(whole.result, c.result) << c.what;
        for (int ticks : {1, 3, 12}) {
            const ShotEnd end = fly_in_batches(c.from_x, 10.0f, c.values, c.target, c.player, ticks);
            EXPECT_EQ(end.result, whole.result) << c.what << ", " << ticks << " ticks a batch";
            EXPECT_EQ(end.type, whole.type) << c.what << ", " << ticks << " ticks a batch";
            EXPECT_EQ(end.x, whole.x) << c.what << ", " << ticks << " ticks a batch";
            EXPECT_EQ(end.y, whole.y) << c.what << ", " << ticks << " ticks a batch";
            EXPECT_EQ(end.z, whole.z) << c.what << ", " << ticks << " ticks a batch";
        }
    }
}

// The hit tests themselves, ticked on past the first hit as no flight now is: what
// each tick would make of the second thing the shot passes.
TEST(Shot, TickedOnPastAHitTheHitTestsSeeTheSecondThing)
{
    const ShotTarget behind_wall = {2.8f, 10.0f, 6.5f};
    Shot cannon_first = launch_shot(15.0f, 10.0f, 30.0f, 180.0f, 30.0f);
    EXPECT_TRUE(turns(fly_through(cannon_first, behind_wall), 1, 2));
    Shot wall_first = launch_shot(-15.0f, 10.0f, 30.0f, 0.0f, 32.0f);
    EXPECT_TRUE(turns(fly_through(wall_first, behind_wall), 2, 1));
    // A destroyed cannon bursts at its centre on the ground plane, in the other's colour.
    const ShotEnd end = shot_end(wall_first, behind_wall, 1);
    EXPECT_EQ(end.result, 1);
    EXPECT_EQ(end.sound, SND_DESTROY);
    EXPECT_EQ(end.type, PLAYER2_EXPL);
    EXPECT_EQ(end.x, 2.8f);
    EXPECT_EQ(end.y, -5.0f);
    EXPECT_EQ(end.z, 10.0f);
    EXPECT_EQ(shot_end(wall_first, {-15.0f, 10.0f, 5.0f}, 2).type, PLAYER1_EXPL);
}

TEST(Shot, FallingBackOnItsOwnCannonIsAGroundHit)
{
    Shot shot = launch_shot(-15.0f, 10.0f, 90.0f, 0.0f, 30.0f);
    while (shot_flying(shot))
        shot_tick(shot, FAR_TARGET);
    EXPECT_EQ(shot.object_hit, 0);
    EXPECT_NEAR(shot.x, -15.0f, 1e-3);
    EXPECT_NEAR(shot.z, 10.0f, 1e-3);
    const ShotEnd end = shot_end(shot, FAR_TARGET, 1);
    EXPECT_EQ(end.result, 0);
    EXPECT_EQ(end.type, BULLET_EXPL);
    EXPECT_EQ(end.y, shot.y);
    EXPECT_LE(end.y, -5.0f);
}

TEST(Shot, FlownWholeItEndsOnTheCannonAgainstTheWallOrOnTheGround)
{
    // Player 2 fires along -x at player 1, 30 units away; the wall's top at y = 0.
    const ShotTarget near_target = {-15.0f, 10.0f, 5.0f};

    const ShotEnd short_of_wall = fly_shot(15.0f, 10.0f, {10.1f, 45.0f, 180.0f}, near_target, 2);
    EXPECT_EQ(short_of_wall.result, 0);
    EXPECT_EQ(short_of_wall.sound, SND_CRUMP);
    EXPECT_LE(short_of_wall.y, -5.0f);
    EXPECT_GT(short_of_wall.x, WALL_THICK / 2);

    const ShotEnd flat = fly_shot(15.0f, 10.0f, {40.0f, 15.0f, 180.0f}, near_target, 2);
    EXPECT_EQ(flat.result, 0);
    EXPECT_GT(flat.y, -5.0f);
    EXPECT_LE(std::fabs(flat.x), WALL_THICK / 2);

    // Somewhere between a shot that falls short and one that flies over, a power hits.
    std::vector<float> hitting;
    for (int tenths = 101; tenths <= 699; ++tenths) {
        const float power = tenths / 10.0f;
        const ShotEnd end = fly_shot(15.0f, 10.0f, {power, 45.0f, 180.0f}, near_target, 2);
        if (end.result == 1) {
            hitting.push_back(power);
            EXPECT_EQ(end.sound, SND_DESTROY);
            EXPECT_EQ(end.type, PLAYER1_EXPL);
            EXPECT_EQ(end.x, near_target.x);
            EXPECT_EQ(end.z, near_target.z);
        }
    }
    ASSERT_FALSE(hitting.empty());
    const auto lands_at = [&](float power) {
        return fly_shot(15.0f, 10.0f, {power, 45.0f, 180.0f}, near_target, 2).x;
    };
    EXPECT_GT(lands_at(hitting.front() - 0.1f), near_target.x);
    EXPECT_LT(lands_at(hitting.back() + 0.1f), near_target.x);
}

TEST(Burst, SizeColourAndTheCannonItHides)
{
    struct Case {
        explosion_type type;
        int size;
        float r, g, b;
        bool show1, show2;
    };
    const Case cases[] = {
        {BULLET_EXPL, 150, 1.0f, 1.0f, 1.0f, true, true},
        {PLAYER1_EXPL, 350, 0.3f, 0.3f, 0.7f, false, true},
        {PLAYER2_EXPL, 350, 1.0f, 0.3f, 0.3f, true, false},
    };
    for (const Case &c : cases) {
        const Burst burst = burst_of(c.type);
        EXPECT_EQ(burst.size, c.size) << c.type;
        EXPECT_EQ(burst.r, c.r) << c.type;
        EXPECT_EQ(burst.g, c.g) << c.type;
        EXPECT_EQ(burst.b, c.b) << c.type;
        EXPECT_EQ(burst.show_player1, c.show1) << c.type;
        EXPECT_EQ(burst.show_player2, c.show2) << c.type;
    }
}

// Every fragment of a burst starts where it went off, in the burst's colour, and draws its
// own velocity from the source it is given, three numbers after the fragment before it.
TEST(Burst, ParticlesStartAtThePointEachWithItsOwnDraws)
{
    const Burst burst = burst_of(PLAYER2_EXPL);
    std::vector<int> values;
    for (int i = 0; i < 3 * burst.size; ++i)
        values.push_back((i * 97) % 32768);
    FixedRand rand(values);
    const std::vector<Particle> fragments = burst_particles(burst, 4.0f, 0.5f, -3.0f, FixedRand::next);

    ASSERT_EQ(fragments.size(), static_cast<size_t>(burst.size));
    EXPECT_EQ(FixedRand::taken(), values.size());
    for (size_t i = 0; i < fragments.size(); ++i) {
        const Particle &p = fragments[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(p.x, 4.0f);
        EXPECT_EQ(p.y, 0.5f);
        EXPECT_EQ(p.z, -3.0f);
        EXPECT_EQ(p.red, burst.r);
        EXPECT_EQ(p.green, burst.g);
        EXPECT_EQ(p.blue, burst.b);
        EXPECT_FLOAT_EQ(p.x_mov, values[3 * i] / 32767.0f - 0.5f);
        EXPECT_FLOAT_EQ(p.y_mov, values[3 * i + 1] / 32767.0f - 0.5f);
        EXPECT_FLOAT_EQ(p.z_mov, values[3 * i + 2] / 32767.0f - 0.5f);
    }
}
