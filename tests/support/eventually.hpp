// Waits for something another thread brings about, polling, so a test neither sleeps a fixed
// time nor hangs when it never comes.
#pragma once

#include <chrono>
#include <thread>

namespace pelmora::testing {

// True as soon as `pred` holds; false when it still does not after `within`.
template <class Pred>
bool eventually(Pred pred, std::chrono::milliseconds within = std::chrono::seconds(5)) {
    const auto until = std::chrono::steady_clock::now() + within;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace pelmora::testing
