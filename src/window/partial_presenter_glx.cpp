/*
 * Shows a frame by redrawing its damaged regions in the back buffer and copying those pixels to
 * the window through GLX. Each frame passes through the damage tracker first; its answer and the
 * framebuffer size decide between drawing everything and going region by region. The regions are
 * drawn over the frame before, so they depend on the back buffer still holding it.
 */
#include "window/partial_presenter.hpp"

#include "window/draw_damage.hpp"
#include "window/region_redraw.hpp"

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>
#define GLFW_EXPOSE_NATIVE_X11
#define GLFW_EXPOSE_NATIVE_GLX
#include <GLFW/glfw3native.h>

#include <optional>
#include <vector>

namespace pelmora::window {
namespace {

using CopySubBuffer = void (*)(Display*, GLXDrawable, int x, int y, int width, int height);

class PartialPresenter final : public FramePresenter {
  public:
    PartialPresenter(GLFWwindow* window, Display* display, GLXDrawable drawable, CopySubBuffer copy)
        : window_(window), display_(display), drawable_(drawable), copy_(copy) {}

    void present(ImDrawData& frame, int fb_w, int fb_h) override {
        const bool resized = fb_w != last_w_ || fb_h != last_h_;
        last_w_ = fb_w;
        last_h_ = fb_h;
        // No value means that everything has to be redrawn; an empty list means that nothing is
        // drawn or copied.
        const std::optional<std::vector<DamageRect>> regions = damage_.update(frame);
        glViewport(0, 0, fb_w, fb_h);
        glClearColor(0.f, 0.f, 0.f, 1.f);
        if (resized || !regions) {
            glClear(GL_COLOR_BUFFER_BIT);
            ImGui_ImplOpenGL3_RenderDrawData(&frame);
            if (resized) {
                // The driver takes up a new window size at a buffer swap; the back buffer is
                // unknown after it, so the next frame is drawn whole again.
                glfwSwapBuffers(window_);
                damage_.invalidate();
            } else {
                copy(PixelRect{0, 0, fb_w, fb_h}, fb_h);
            }
            return;
        }
        for (const auto& region : *regions) {
            const PixelRect p = redraw_region(frame, region, fb_w, fb_h);
            if (!p.empty()) copy(p, fb_h);
        }
    }

    void invalidate() override { damage_.invalidate(); }
    // Copying regions does not wait for the display like a buffer swap does.
    bool needs_pacing() const override { return true; }

  private:
    // With fb_h 600, a rectangle at y 100 and 50 high starts at row 600 - 150 = 450.
    void copy(const PixelRect& r, int fb_h) {
        // GL counts rows from the bottom.
        copy_(display_, drawable_, r.x, fb_h - (r.y + r.height), r.width, r.height);
    }

    GLFWwindow* window_;
    Display* display_;
    GLXDrawable drawable_;
    CopySubBuffer copy_;
    DrawDamage damage_;
    // No framebuffer measures -1, so the first present() takes the resize path: drawn whole, then
    // swapped.
    int last_w_ = -1, last_h_ = -1;
};

}  // namespace

std::unique_ptr<FramePresenter> make_partial_presenter(GLFWwindow* window) {
    if (!glfwExtensionSupported("GLX_MESA_copy_sub_buffer")) return nullptr;
    Display* display = glfwGetX11Display();
    const GLXWindow drawable = glfwGetGLXWindow(window);
    const auto copy = reinterpret_cast<CopySubBuffer>(glfwGetProcAddress("glXCopySubBufferMESA"));
    // A copy needs all three; if one is missing, null sends make_frame_presenter to whole frames.
    if (!display || !drawable || !copy) return nullptr;
    return std::make_unique<PartialPresenter>(window, display, drawable, copy);
}

}  // namespace pelmora::window
