// Random numbers and tileable noise for the asset generators. Everything is seeded
// with fixed numbers, so every build paints and synthesises the same assets.
#pragma once

#include <cstdint>
#include <vector>

// A small 64-bit xorshift generator of our own: the C library's rand() differs
// between systems and would make the datafiles differ too.
struct Rng {
    uint64_t state;

    explicit Rng(uint64_t seed);
    uint32_t next();                    // 32 random bits
    float uniform();                    // 0 (included) to 1 (excluded)
    float symmetric();                  // -1 to 1
    int below(int n);                   // 0 to n - 1
};

// Smooth value noise on a grid of cells x cells that wraps around at both edges,
// so a texture made from it tiles without a seam.
struct PeriodicNoise {
    int cells;
    std::vector<float> values;          // one random value 0..1 per grid corner

    PeriodicNoise(int cells, uint64_t seed);
    float at(float u, float v) const;   // u, v in tile units (0..1 is one tile); 0..1
};

// Octaves of PeriodicNoise, each twice as fine and half as strong as the one before.
struct FractalNoise {
    std::vector<PeriodicNoise> octaves;

    FractalNoise(int first_cells, int count, uint64_t seed);
    float at(float u, float v) const;   // about 0..1, mostly near 0.5
};
