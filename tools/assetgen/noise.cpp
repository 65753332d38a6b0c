// Random numbers and tileable noise for the asset generators.
#include "noise.h"

#include <cmath>

// Turns a seed into a repeatable stream of numbers and builds wrapping value noise from it. The
// one state word moves on with each draw, so the order of calls decides the results. PeriodicNoise
// fills its grid from such a stream when built and only reads it afterwards; FractalNoise blends
// several of these grids, each with its own seed.
Rng::Rng(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull)
{
    // Zero maps to itself under the xorshift steps, so the stream would stay at zero.
    if (state == 0)
        state = 1;
}

uint32_t Rng::next()
{
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<uint32_t>(state >> 32);
}

float Rng::uniform()
{
    // Only 24 bits are kept because a float holds them exactly; more could round up to 1.0.
    return static_cast<float>(next() >> 8) / 16777216.0f;
}

float Rng::symmetric()
{
    return uniform() * 2.0f - 1.0f;
}

int Rng::below(int n)
{
    return static_cast<int>(next() % static_cast<uint32_t>(n));
}

PeriodicNoise::PeriodicNoise(int cells_, uint64_t seed) : cells(cells_)
{
    Rng rng(seed);
    values.resize(static_cast<size_t>(cells) * cells);
    for (float &v : values)
        v = rng.uniform();
}

static float smooth(float t)
{
    return t * t * (3.0f - 2.0f * t);
}

float PeriodicNoise::at(float u, float v) const
{
    const float x = u * cells, y = v * cells;
    const float fx = std::floor(x), fy = std::floor(y);
    // The second modulo lifts negative cells into range: with 4 cells, -1 becomes 3.
    const int x0 = ((static_cast<int>(fx) % cells) + cells) % cells;
    const int y0 = ((static_cast<int>(fy) % cells) + cells) % cells;
    const int x1 = (x0 + 1) % cells, y1 = (y0 + 1) % cells;
    const float tx = smooth(x - fx), ty = smooth(y - fy);
    auto corner = [this](int cx, int cy) { return values[static_cast<size_t>(cy) * cells + cx]; };
    const float top = corner(x0, y0) + (corner(x1, y0) - corner(x0, y0)) * tx;
    const float bottom = corner(x0, y1) + (corner(x1, y1) - corner(x0, y1)) * tx;
    return top + (bottom - top) * ty;
}

FractalNoise::FractalNoise(int first_cells, int count, uint64_t seed)
{
    for (int i = 0; i < count; ++i)
        octaves.emplace_back(first_cells << i, seed + 101u * static_cast<uint64_t>(i));
}

float FractalNoise::at(float u, float v) const
{
    float sum = 0.0f, weight = 1.0f, total = 0.0f;
    for (const PeriodicNoise &octave : octaves) {
        sum += octave.at(u, v) * weight;
        total += weight;
        weight *= 0.5f;
    }
    return sum / total;
}
