// The shot's flight: it flies under gravity and ends in a burst of particles where it
// came down, or at the cannon it destroyed.
#include "shot.h"

#include "../../data/sounds.h"

#include <cmath>
#include <vector>

Shot launch_shot(float from_x, float from_z, float alpha, float theta, float power)
{
    Shot shot;
    shot.from_x = from_x;
    shot.from_z = from_z;
    shot.a = deg_to_rad(alpha);
    const float h = deg_to_rad(theta);
    shot.s = static_cast<float>(power * 0.4);
    // Along the barrel: theta 0 towards +x, 90 towards -z, 180 towards -x.
    shot.x_mov = std::cos(h) * shot.s * std::cos(shot.a);
    shot.z_mov = std::sin(h) * shot.s * std::cos(shot.a) * -1;
    shot.t = 0;
    shot.x = from_x;
    shot.y = -4.9999f;
    shot.z = from_z;
    shot.object_hit = 0;
    return shot;
}

ShotPoint shot_position(const Shot &shot, float t)
{
    // Leaves the barrel one unit above the ground plane.
    return {shot.from_x + shot.x_mov * t,
            std::sin(shot.a) * shot.s * t - 4 - GRAV * t * t / 2,
            shot.from_z + shot.z_mov * t};
}

int shot_hit(const ShotPoint &at, const ShotTarget &target, int object_hit)
{
    const float dx = target.x - at.x;
    const float dy = at.y + 5;
    const float dz = target.z - at.z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (distance < 1.7)
        object_hit = 1;
    const float half_thick = WALL_THICK / 2;
    if (at.x >= -half_thick && at.x <= half_thick && at.y >= -5 &&
        at.y <= target.wall_height - 5 && at.z >= 0 && at.z <= 2 * WALL_WIDTH)
        object_hit = 2;
    return object_hit;
}

void shot_tick(Shot &shot, const ShotTarget &target)
{
    const ShotPoint at = shot_position(shot, shot.t);
    shot.x = at.x;
    shot.y = at.y;
    shot.z = at.z;
    shot.t = static_cast<float>(shot.t + 0.05);
    shot.object_hit = shot_hit(at, target, shot.object_hit);
}

bool shot_flying(const Shot &shot)
{
    return shot.y > -5 && shot.object_hit == 0;
}

void shot_step(Shot &shot, const ShotTarget &target)
{
    if (shot_flying(shot))
        shot_tick(shot, target);
}

ShotEnd shot_end(const Shot &shot, const ShotTarget &target, int player)
{
    if (shot.object_hit == 1)
        return {SND_DESTROY, target.x, -5.0f, target.z,
                player == 1 ? PLAYER2_EXPL : PLAYER1_EXPL, 1};
    // The ground and the wall end alike; a miss bursts where the shot stopped, a little
    // below the ground when its last tick carried it there.
    return {SND_CRUMP, shot.x, shot.y, shot.z, BULLET_EXPL, 0};
}

ShotEnd fly_shot(float from_x, float from_z, const AimValues &values, const ShotTarget &target,
                 int player)
{
    Shot shot = launch_shot(from_x, from_z, values.alpha, values.theta, values.power);
    while (shot_flying(shot))
        shot_step(shot, target);
    return shot_end(shot, target, player);
}

Burst burst_of(explosion_type type)
{
    switch (type) {
    case PLAYER1_EXPL:
        return {350, P1R, P1G, P1B, false, true};
    case PLAYER2_EXPL:
        return {350, P2R, P2G, P2B, true, false};
    case BULLET_EXPL:
        break;
    }
    return {150, 1.0f, 1.0f, 1.0f, true, true};
}

std::vector<Particle> burst_particles(const Burst &burst, float x, float y, float z,
                                     RandomSource rand)
{
    std::vector<Particle> expl;
    expl.reserve(burst.size);
    for (int i = 0; i < burst.size; ++i) {
        expl.emplace_back(burst.r, burst.g, burst.b, rand);
        expl.back().set(x, y, z);
    }
    return expl;
}
