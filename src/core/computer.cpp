// The computer player. It plans a shot that comes down on a chosen point by flying trial
// shots with the game's own shot code, and plays as a person does: its first shot goes
// where it guesses the other cannon stands, every later one where the last miss tells it
// to aim, each set by a hand that is not quite steady.
#include "computer.h"

#include "shot.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

const float GROUND_Y = -5.0f;   // the ground plane: a burst above it is one against the wall
const int SHOOTER = 2;          // shot_end needs the shooter only to colour a hit's burst

// The panel's limits, read off its own buttons: each + button's limit above, each -
// button's below. The turn's limits come with the situation.
float panel_limit(int button)
{
    return static_cast<float>(panel_buttons({0, 0}).button[button].limit);
}
const float POWER_HIGH = panel_limit(0), POWER_LOW = panel_limit(1);
const float ALPHA_HIGH = panel_limit(2), ALPHA_LOW = panel_limit(3);
const double PANEL_STEP = 0.1;

// The elevations it tries when the one on the panel will not do, and the one that carries
// a shot furthest.
const float STEEPEST = 85.0f;
const float ELEVATION_STEP = 5.0f;
const float FURTHEST = 45.0f;

// However it misjudges, it sees that the other cannon stands well behind the wall (every
// cannon stands 9 units out or more), and never aims beyond where a shot reaches.
const float NEAREST_AIM = 6.0f;
const float FARTHEST_AIM = 60.0f;

// How a strength errs.
struct Skill {
    float guess_along, guess_across;   // spread of its first guess of where the other cannon
                                       // stands, world units, along and across the line of fire
    float learn_least, learn_most;     // the share of a miss it takes back at its next shot
    float hand_power;                  // spread of the power its hand sets
    float hand_alpha, hand_theta;      // spread of the elevation and turn it sets, degrees
    float wall_margin;                 // how far above the wall it wants its path, world units
    float wall_lesson;                 // degrees it raises the barrel after striking the wall
};

// Easy misjudges the distance by some 10 units and learns slowly, so that its first shot
// nearly always misses and it hits in a few; hard is close from the start and takes
// back nearly all of a miss, so that its second shot seldom misses.
const Skill EASY = {
    10.0f, 4.0f,         // first guess
    0.2f, 0.8f,          // learning
    1.0f, 1.0f, 0.8f,    // hand
    0.5f, 8.0f,          // wall
};
const Skill HARD = {
    2.0f, 0.8f,
    0.8f, 1.0f,
    0.2f, 0.3f, 0.15f,
    1.5f, 10.0f,
};

const Skill &skill_of(player2_choice strength)
{
    return strength == PLAYER2_COMPUTER_HARD ? HARD : EASY;
}

// A point on the ground plane.
struct Spot {
    float x, z;
};

float rad_to_deg(float rad)
{
    return rad * 180.0f / PI;
}

// The turn that points the barrel from one spot towards another (0 along +x, 90 along -z).
float bearing(Spot from, Spot to)
{
    return rad_to_deg(std::atan2(-(to.z - from.z), to.x - from.x));
}

float distance(Spot from, Spot to)
{
    return std::hypot(to.x - from.x, to.z - from.z);
}

Spot own_cannon(const AimSituation &situation)
{
    return {situation.from_x, situation.from_z};
}

Spot other_cannon(const AimSituation &situation)
{
    return {situation.target_x, situation.target_z};
}

// The way from its own cannon to the other one, one unit long: misses and misjudgements
// are along it (too short, too long) or across it (to one side).
struct LineOfFire {
    float ux, uz;
};

LineOfFire line_of_fire(const AimSituation &situation)
{
    const Spot from = own_cannon(situation), to = other_cannon(situation);
    const float length = std::max(distance(from, to), 1e-3f);
    return {(to.x - from.x) / length, (to.z - from.z) / length};
}

Spot shifted(const LineOfFire &line, Spot spot, float along, float across)
{
    return {spot.x + along * line.ux - across * line.uz, spot.z + along * line.uz + across * line.ux};
}

// The turn brought into the panel's range: the same direction, within its bounds.
float turn_within(float theta, const TurnBounds &bounds)
{
    while (theta < bounds.lower)
        theta += 360.0f;
    while (theta - 360.0f >= bounds.lower)
        theta -= 360.0f;
    return std::min(theta, static_cast<float>(bounds.upper));
}

// The panel value nearest to `wanted` that the seat reaches from `start` in steps of 0.1
// without passing a limit.
float on_panel(float wanted, float start, float low, float high)
{
    long steps = std::lround((wanted - start) / PANEL_STEP);
    while (start + steps * PANEL_STEP > high + 1e-3)
        --steps;
    while (start + steps * PANEL_STEP < low - 1e-3)
        ++steps;
    return std::clamp(static_cast<float>(start + steps * PANEL_STEP), low, high);
}

// Its shot as the game would fly it at the cannon standing at `target`.
ShotEnd fly(const AimSituation &situation, const AimValues &values, Spot target)
{
    const ShotTarget struck = {target.x, target.z, situation.wall_height};
    return fly_shot(situation.from_x, situation.from_z, values, struck, SHOOTER);
}

enum landing { SHORT, ON, LONG };

// Where a shot ends against the cannon it believes stands at `aim`: on it, or short of it
// or beyond along its line of fire (a shot that strikes the wall is short).
landing lands(const AimSituation &situation, Spot aim, const AimValues &values)
{
    const ShotEnd end = fly(situation, values, aim);
    if (end.result == 1)
        return ON;
    const float h = deg_to_rad(values.theta);
    const float reach =
        (end.x - situation.from_x) * std::cos(h) - (end.z - situation.from_z) * std::sin(h);
    return reach < distance(own_cannon(situation), aim) ? SHORT : LONG;
}

// Between a power that misses and one that strikes, where striking begins.
template <typename Landing>
float edge_of_striking(const Landing &landing_of, float missing, float striking)
{
    for (int i = 0; i < 8; ++i) {
        const float middle = (missing + striking) / 2;
        (landing_of(middle) == ON ? striking : missing) = middle;
    }
    return (missing + striking) / 2;
}

// The power that strikes the cannon it believes stands at `aim`, by halving ranges of
// powers: more power carries a shot of one elevation further, over the wall as into it.
// Of the powers that strike, the middle one, where a slip of the hand matters least;
// when none does, the one where short turns to long.
float power_for(const AimSituation &situation, Spot aim, float alpha, float theta)
{
    const auto landing_of = [&](float power) { return lands(situation, aim, {power, alpha, theta}); };
    float short_of = POWER_LOW, beyond = POWER_HIGH;
    for (int i = 0; i < 14; ++i) {
        const float middle = (short_of + beyond) / 2;
        const landing verdict = landing_of(middle);
        if (verdict == ON)
            return (edge_of_striking(landing_of, short_of, middle) +
                    edge_of_striking(landing_of, beyond, middle)) / 2;
        (verdict == SHORT ? short_of : beyond) = middle;
    }
    return (short_of + beyond) / 2;
}

// How far above the wall's top the shot's path passes over the wall's two faces; below
// zero, it strikes the wall or comes down short of it.
float wall_clearance(const AimSituation &situation, const AimValues &values)
{
    const Shot shot =
        launch_shot(situation.from_x, situation.from_z, values.alpha, values.theta, values.power);
    if (shot.x_mov == 0)
        return INFINITY;   // it flies along the wall, never over it
    float lowest = INFINITY;
    for (const float face : {-WALL_THICK / 2, WALL_THICK / 2}) {
        const float t = (face - shot.from_x) / shot.x_mov;
        if (t >= 0)
            lowest = std::min(lowest, shot_position(shot, t).y - (situation.wall_height + GROUND_Y));
    }
    return lowest;
}

// The values that bring a shot down on `aim`. As a player leaves alone what served, it
// keeps the elevation on the panel if the path clears the wall by the margin and the wall
// has not taught it to fire higher; else it raises the barrel to the next fifth degree,
// and the next. When no higher shot reaches, it forgets the wall's lesson and looks again
// from the lowest elevation up; when none at all clears the wall so, it fires at 45
// degrees, which carries furthest.
AimValues plan(const AimSituation &situation, Spot aim, float lowest_alpha, float margin)
{
    const float theta = turn_within(bearing(own_cannon(situation), aim), situation.bounds);
    for (const float first : {std::max(situation.start.alpha, lowest_alpha), ALPHA_LOW}) {
        for (float alpha = first; alpha <= STEEPEST;
             alpha = std::floor(alpha / ELEVATION_STEP) * ELEVATION_STEP + ELEVATION_STEP) {
            if (lands(situation, aim, {POWER_HIGH, alpha, theta}) == SHORT)
                continue;
            const AimValues values = {power_for(situation, aim, alpha, theta), alpha, theta};
            if (wall_clearance(situation, values) >= margin)
                return values;
        }
    }
    return {power_for(situation, aim, FURTHEST, theta), FURTHEST, theta};
}

float spread(std::mt19937 &random, float deviation)
{
    return std::normal_distribution<float>(0.0f, deviation)(random);
}

// The value its hand sets on the panel when it means `planned`: a value it leaves as it
// is stays exactly so.
float set_by_hand(std::mt19937 &random, float planned, float start, float deviation)
{
    return planned == start ? planned : planned + spread(random, deviation);
}

float between(std::mt19937 &random, float least, float most)
{
    return std::uniform_real_distribution<float>(least, most)(random);
}

bool same_setup(const ComputerMemory &memory, const AimSituation &situation)
{
    return memory.shots > 0 && memory.from_x == situation.from_x &&
           memory.from_z == situation.from_z && memory.target_x == situation.target_x &&
           memory.target_z == situation.target_z && memory.wall_height == situation.wall_height;
}

// A new game: it guesses where the other cannon stands.
ComputerMemory first_look(ComputerPlayer &computer, const AimSituation &situation)
{
    const Skill &skill = skill_of(computer.strength);
    ComputerMemory memory;
    memory.from_x = situation.from_x;
    memory.from_z = situation.from_z;
    memory.target_x = situation.target_x;
    memory.target_z = situation.target_z;
    memory.wall_height = situation.wall_height;
    const Spot guess = shifted(line_of_fire(situation), other_cannon(situation),
                               spread(computer.random, skill.guess_along),
                               spread(computer.random, skill.guess_across));
    memory.aim_x = guess.x;
    memory.aim_z = guess.z;
    memory.lowest_alpha = ALPHA_LOW;
    return memory;
}

// Its last shot, flown again, shows where it burst: against the wall it raises the
// barrel; on the ground it moves its aim against the miss, by a share of it.
void learn(ComputerPlayer &computer, const AimSituation &situation)
{
    const Skill &skill = skill_of(computer.strength);
    ComputerMemory &memory = computer.memory;
    const ShotEnd end = fly(situation, memory.last, other_cannon(situation));
    if (end.y > GROUND_Y) {
        memory.lowest_alpha = std::min(memory.last.alpha + skill.wall_lesson, STEEPEST);
        return;
    }
    const LineOfFire line = line_of_fire(situation);
    const float miss_x = end.x - situation.target_x, miss_z = end.z - situation.target_z;
    const float along = miss_x * line.ux + miss_z * line.uz;
    const float across = miss_z * line.ux - miss_x * line.uz;
    const Spot aim = shifted(line, {memory.aim_x, memory.aim_z},
                             -along * between(computer.random, skill.learn_least, skill.learn_most),
                             -across * between(computer.random, skill.learn_least, skill.learn_most));
    memory.aim_x = aim.x;
    memory.aim_z = aim.z;
}

// Keeps the aim on the other cannon's side of the wall and within every shot's reach.
Spot reasonable(const AimSituation &situation, Spot aim)
{
    const float side = situation.target_x < 0 ? -1.0f : 1.0f;
    aim.x = side * std::max(side * aim.x, NEAREST_AIM);
    const Spot from = own_cannon(situation);
    const float length = distance(from, aim);
    if (length <= FARTHEST_AIM)
        return aim;
    const float k = FARTHEST_AIM / length;
    return {from.x + (aim.x - from.x) * k, from.z + (aim.z - from.z) * k};
}

} // namespace

ComputerPlayer make_computer_player(player2_choice strength, unsigned seed)
{
    return {strength, std::mt19937(seed), ComputerMemory()};
}

AimValues computer_aim(ComputerPlayer &computer, const AimSituation &situation)
{
    const Skill &skill = skill_of(computer.strength);
    if (same_setup(computer.memory, situation))
        learn(computer, situation);
    else
        computer.memory = first_look(computer, situation);

    ComputerMemory &memory = computer.memory;
    const Spot aim = reasonable(situation, {memory.aim_x, memory.aim_z});
    memory.aim_x = aim.x;
    memory.aim_z = aim.z;
    const AimValues planned = plan(situation, aim, memory.lowest_alpha, skill.wall_margin);
    const AimValues &start = situation.start;
    std::mt19937 &random = computer.random;
    const AimValues set = {
        on_panel(set_by_hand(random, planned.power, start.power, skill.hand_power), start.power,
                 POWER_LOW, POWER_HIGH),
        on_panel(set_by_hand(random, planned.alpha, start.alpha, skill.hand_alpha), start.alpha,
                 ALPHA_LOW, ALPHA_HIGH),
        on_panel(set_by_hand(random, planned.theta, start.theta, skill.hand_theta), start.theta,
                 static_cast<float>(situation.bounds.lower),
                 static_cast<float>(situation.bounds.upper)),
    };
    memory.last = set;
    ++memory.shots;
    return set;
}
