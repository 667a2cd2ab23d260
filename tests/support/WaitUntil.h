// Waiting for a condition another thread or process brings about, instead of sleeping for a guessed time.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

// Polls condition until it holds (true) or the deadline passes (false); the deadline only keeps a test
// that would otherwise hang from hanging, it orders nothing.
inline bool WaitUntil(const std::function<bool()>& condition, std::chrono::seconds deadline = std::chrono::seconds(20))
{
    const auto giveUp = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
