// What one frame may ask of the window it is drawn in. The native window runner implements
// it; tests use a recording fake. Main thread only, except `waker`.
#pragma once

#include <chrono>
#include <functional>

namespace pelmora::app {

class Viewport {
  public:
    virtual ~Viewport() = default;

    // The user asked to close the window in this frame's input.
    virtual bool close_requested() const = 0;
    // Draw another frame as soon as this one is done.
    virtual void request_repaint() = 0;
    // Draw another frame at the latest after `delay`, even without input.
    virtual void request_repaint_after(std::chrono::milliseconds delay) = 0;
    virtual void set_fullscreen(bool fullscreen) = 0;
    // Close the window as if the user had: the next frame sees the close request, then the
    // application ends.
    virtual void request_close() = 0;
    // A function any thread may call to wake a sleeping window loop (for a message that
    // arrived on a channel). It must stay callable for the life of the process.
    virtual std::function<void()> waker() = 0;
};

}  // namespace pelmora::app
