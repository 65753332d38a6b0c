// A random source that gives a fixed sequence (repeated when it runs out) for as long as
// the object lives, and counts the numbers taken. Hand FixedRand::next to whatever draws.
#pragma once

#include "constants.h"

#include <cstddef>
#include <utility>
#include <vector>

class FixedRand {
public:
    explicit FixedRand(std::vector<int> values)
    {
        sequence() = std::move(values);
        taken_count() = 0;
    }
    FixedRand(const FixedRand &) = delete;
    FixedRand &operator=(const FixedRand &) = delete;

    static std::size_t taken() { return taken_count(); }

    static int next()
    {
        const std::vector<int> &values = sequence();
        return values[taken_count()++ % values.size()];
    }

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
};
