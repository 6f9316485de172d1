// Puts drawn frames on the screen. Where the platform can copy part of the back buffer to
// the window (GLX_MESA_copy_sub_buffer, offered by Mesa's drivers and by software
// rendering), the back buffer is kept from frame to frame and only changed regions are
// redrawn and copied; elsewhere every frame is drawn whole and swapped.
//
// Main thread only, with the window's GL context current.
#pragma once

#include <vector>

struct GLFWwindow;

namespace pelmora::app {

// A rectangle in framebuffer pixels, origin at the top left.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
};

class FramePresenter {
public:
    // `allow_partial` false always swaps whole frames.
    FramePresenter(GLFWwindow* window, bool allow_partial);

    // Whether regions can be presented on their own; the back buffer then keeps its content.
    bool partial() const { return copy_sub_buffer_ != nullptr; }

    // Shows the whole back buffer.
    void present_all(int framebuffer_width, int framebuffer_height);
    // Swaps buffers, which also makes the driver take up a new window size. After it the
    // back buffer's content is undefined.
    void swap();
    // Shows these regions of the back buffer (only when `partial()`).
    void present(const std::vector<PixelRect>& regions, int framebuffer_height);

private:
    // The platform's types stay in the implementation file.
    GLFWwindow* window_;
    void* display_ = nullptr;
    unsigned long drawable_ = 0;
    void (*copy_sub_buffer_)() = nullptr;
};

}  // namespace pelmora::app
