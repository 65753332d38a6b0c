// Waiting for a condition with a bound, never for a fixed time: what a test judges
// happens as soon as the machine, however busy, gets to it.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

// True once condition() holds, looked at every 2 ms; false when limit passed first.
inline bool within(const std::function<bool()> &condition, std::chrono::milliseconds limit)
{
    const auto give_up = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
