// Points the game's random source at a fixed sequence (repeated when it runs out)
// for as long as the object lives, and counts the numbers taken.
#pragma once

#include "globals.h"

#include <cstddef>
#include <utility>
#include <vector>

class FixedRand {
public:
    explicit FixedRand(std::vector<int> values)
    {
        sequence() = std::move(values);
        taken_count() = 0;
        game_rand = next;
    }
    ~FixedRand() { game_rand = c_library_rand; }
    FixedRand(const FixedRand &) = delete;
    FixedRand &operator=(const FixedRand &) = delete;

    static std::size_t taken() { return taken_count(); }

private:
    static std::vector<int> &sequence()
    {
        static std::vector<int> values;
        return values;
    }
    static std::size_t &taken_count()
    {
        static std::size_t count = 0;
        return count;
    }
    static int next()
    {
        const std::vector<int> &values = sequence();
        return values[taken_count()++ % values.size()];
    }
};
