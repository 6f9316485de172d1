// A viewport that records what a frame asked of its window.
#pragma once

#include "app/viewport.hpp"

#include <atomic>
#include <chrono>
#include <functional>
#include <vector>

namespace pelmora::testing {

// Requests are counted or listed in order and have no other effect: asking to close raises a
// counter, while `close_next_frame` is the test's own input.
class FakeViewport final : public app::Viewport {
  public:
    bool close_requested() const override { return close_next_frame; }
    void request_repaint() override { ++repaint_requests; }
    void request_repaint_after(std::chrono::milliseconds delay) override {
        repaint_after.push_back(delay);
    }
    void set_fullscreen(bool fullscreen) override { fullscreen_requests.push_back(fullscreen); }
    void request_close() override { ++close_requests; }
    std::function<void()> waker() override {
        // The callback holds a bare `this`, so it must not outlive the viewport; the counter is
        // atomic so that other threads may call it.
        return [this] { ++wakes; };
    }

    bool close_next_frame = false;
    int repaint_requests = 0;
    std::atomic<int> wakes{0};
    std::vector<std::chrono::milliseconds> repaint_after;
    std::vector<bool> fullscreen_requests;
    int close_requests = 0;
};

}  // namespace pelmora::testing
