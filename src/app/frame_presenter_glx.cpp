/*
 * Presents frames through GLX, either by copying regions of the back buffer to the window or by
 * swapping buffers. The constructor decides once which of the two is used, and a null
 * `copy_sub_buffer_` stands for swapping from then on.
 */
#include "app/frame_presenter.hpp"

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#define GLFW_EXPOSE_NATIVE_GLX
#include <GLFW/glfw3native.h>

namespace pelmora::app {
namespace {

using CopySubBuffer = void (*)(Display*, GLXDrawable, int x, int y, int width, int height);

}  // namespace

FramePresenter::FramePresenter(GLFWwindow* window, bool allow_partial) : window_(window) {
    if (!allow_partial || !glfwExtensionSupported("GLX_MESA_copy_sub_buffer")) return;
    Display* display = glfwGetX11Display();
    const GLXWindow drawable = glfwGetGLXWindow(window);
    const auto copy = glfwGetProcAddress("glXCopySubBufferMESA");
    // The three fields are set together or not at all, so `partial()` alone tells that display and
    // drawable are usable too.
    if (!display || !drawable || !copy) return;
    display_ = display;
    drawable_ = drawable;
    // Kept under a plain function type; it must be cast back to `CopySubBuffer` before each call.
    copy_sub_buffer_ = copy;
}

void FramePresenter::present_all(int framebuffer_width, int framebuffer_height) {
    if (!partial()) {
        glfwSwapBuffers(window_);
        return;
    }
    // Never swapping keeps the back buffer as drawn, ready for the next partial frame.
    reinterpret_cast<CopySubBuffer>(copy_sub_buffer_)(static_cast<Display*>(display_), drawable_, 0,
                                                      0, framebuffer_width, framebuffer_height);
}

void FramePresenter::swap() { glfwSwapBuffers(window_); }

// With a height of 1080, a region at y 100 that is 50 high has its lower edge at GL row 1080 - 150
// = 930.
void FramePresenter::present(const std::vector<PixelRect>& regions, int framebuffer_height) {
    if (!partial()) return;
    for (const auto& r : regions) {
        // GL counts rows from the bottom.
        reinterpret_cast<CopySubBuffer>(copy_sub_buffer_)(static_cast<Display*>(display_),
                                                          drawable_, r.x,
                                                          framebuffer_height - (r.y + r.height),
                                                          r.width, r.height);
    }
}

}  // namespace pelmora::app
