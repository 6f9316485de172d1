/*
 * Decides how drawn frames reach the window and supplies the plain way of doing it: clear, draw
 * everything, swap. The choice is made once, when the presenter is created, from the caller's wish
 * or else from the GL renderer string, so the context has to be current by then.
 */
#include "window/frame_presenter.hpp"
#include "window/partial_presenter.hpp"

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

namespace pelmora::window {
namespace {

class WholeFramePresenter final : public FramePresenter {
  public:
    explicit WholeFramePresenter(GLFWwindow* window) : window_(window) {}

    void present(ImDrawData& frame, int fb_w, int fb_h) override {
        glViewport(0, 0, fb_w, fb_h);
        glClearColor(0.f, 0.f, 0.f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(&frame);
        glfwSwapBuffers(window_);
    }
    void invalidate() override {}
    bool needs_pacing() const override { return false; }

  private:
    GLFWwindow* window_;
};

}  // namespace

bool is_software_renderer(std::string_view gl_renderer) {
    for (std::string_view name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
        if (gl_renderer.find(name) != std::string_view::npos) return true;
    }
    return false;
}

std::unique_ptr<FramePresenter> make_frame_presenter(GLFWwindow* window,
                                                     std::optional<bool> partial) {
    if (!partial) {
        // glGetString gives null when no context is current; that counts as not software.
        const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        partial = renderer && is_software_renderer(renderer);
    }
    // Without a partial presenter, control falls through to whole frames, so the result is never
    // null.
    if (*partial) {
        if (auto partial = make_partial_presenter(window)) return partial;
    }
    return std::make_unique<WholeFramePresenter>(window);
}

}  // namespace pelmora::window
