#include "window/partial_presenter.hpp"

#include "window/draw_damage.hpp"

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>
#define GLFW_EXPOSE_NATIVE_X11
#define GLFW_EXPOSE_NATIVE_GLX
#include <GLFW/glfw3native.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace pelmora::window {
namespace {

using CopySubBuffer = void (*)(Display*, GLXDrawable, int x, int y, int width, int height);

// A rectangle in framebuffer pixels, origin at the top left.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// A damaged region in whole framebuffer pixels, inside the framebuffer.
PixelRect to_pixels(const DamageRect& r, const ImDrawData& data, int fb_w, int fb_h) {
    const ImVec2 scale = data.FramebufferScale;
    const int x0 = std::max(0, static_cast<int>(std::floor((r.x0 - data.DisplayPos.x) * scale.x)));
    const int y0 = std::max(0, static_cast<int>(std::floor((r.y0 - data.DisplayPos.y) * scale.y)));
    const int x1 =
        std::min(fb_w, static_cast<int>(std::ceil((r.x1 - data.DisplayPos.x) * scale.x)));
    const int y1 =
        std::min(fb_h, static_cast<int>(std::ceil((r.y1 - data.DisplayPos.y) * scale.y)));
    return {x0, y0, x1 - x0, y1 - y0};
}

class PartialPresenter final : public FramePresenter {
  public:
    PartialPresenter(GLFWwindow* window, Display* display, GLXDrawable drawable, CopySubBuffer copy)
        : window_(window), display_(display), drawable_(drawable), copy_(copy) {}

    void present(ImDrawData& frame, int fb_w, int fb_h) override {
        const bool resized = fb_w != last_w_ || fb_h != last_h_;
        last_w_ = fb_w;
        last_h_ = fb_h;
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
            const PixelRect p = to_pixels(region, frame, fb_w, fb_h);
            if (p.width <= 0 || p.height <= 0) continue;
            glEnable(GL_SCISSOR_TEST);
            glScissor(p.x, fb_h - (p.y + p.height), p.width, p.height);
            glClear(GL_COLOR_BUFFER_BIT);
            glDisable(GL_SCISSOR_TEST);
            draw_clipped(frame, region,
                         [](ImDrawData& d) { ImGui_ImplOpenGL3_RenderDrawData(&d); });
            copy(p, fb_h);
        }
    }

    void invalidate() override { damage_.invalidate(); }
    // Copying regions does not wait for the display like a buffer swap does.
    bool needs_pacing() const override { return true; }

  private:
    void copy(const PixelRect& r, int fb_h) {
        // GL counts rows from the bottom.
        copy_(display_, drawable_, r.x, fb_h - (r.y + r.height), r.width, r.height);
    }

    GLFWwindow* window_;
    Display* display_;
    GLXDrawable drawable_;
    CopySubBuffer copy_;
    DrawDamage damage_;
    int last_w_ = -1, last_h_ = -1;
};

}  // namespace

std::unique_ptr<FramePresenter> make_partial_presenter(GLFWwindow* window) {
    if (!glfwExtensionSupported("GLX_MESA_copy_sub_buffer")) return nullptr;
    Display* display = glfwGetX11Display();
    const GLXWindow drawable = glfwGetGLXWindow(window);
    const auto copy = reinterpret_cast<CopySubBuffer>(glfwGetProcAddress("glXCopySubBufferMESA"));
    if (!display || !drawable || !copy) return nullptr;
    return std::make_unique<PartialPresenter>(window, display, drawable, copy);
}

}  // namespace pelmora::window
