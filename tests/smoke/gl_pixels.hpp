// What the pixel tests share: a fixed-size window with Dear ImGui on OpenGL, our additive
// blend installed as the program installs it, and the framebuffer read back and written as a
// PPM picture. Header only; main thread.
#pragma once

#include "ui/premultiplied.hpp"
#include "window/blend_modes.hpp"

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <cstdio>
#include <string>
#include <vector>

namespace pelmora::testing {

class GlPixelsWindow {
  public:
    // Says "FAIL: …" and leaves `window()` null when there is no display or no OpenGL.
    GlPixelsWindow(const char* title, int width, int height) {
        if (!glfwInit()) {
            std::puts("FAIL: no display for OpenGL");
            return;
        }
        glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
        window_ = glfwCreateWindow(width, height, title, nullptr, nullptr);
        if (!window_) {
            std::puts("FAIL: no OpenGL window");
            glfwTerminate();
            return;
        }
        glfwMakeContextCurrent(window_);
        ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;
        ImGui_ImplGlfw_InitForOpenGL(window_, false);
        ImGui_ImplOpenGL3_Init("#version 130");
        ui::set_additive_blend_callback(window::additive_blend);
    }
    ~GlPixelsWindow() {
        if (!window_) return;
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplGlfw_Shutdown();
        ImGui::DestroyContext();
        glfwDestroyWindow(window_);
        glfwTerminate();
    }
    GlPixelsWindow(const GlPixelsWindow&) = delete;
    GlPixelsWindow& operator=(const GlPixelsWindow&) = delete;

    GLFWwindow* window() const { return window_; }

  private:
    GLFWwindow* window_ = nullptr;
};

// The framebuffer's RGB bytes, bottom row first as OpenGL gives them.
inline std::vector<unsigned char> read_pixels(int w, int h) {
    std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * h * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

// Writes bytes from `read_pixels` as a PPM picture, top row first.
inline void write_ppm(const std::string& path, const std::vector<unsigned char>& rgb, int w,
                      int h) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    for (int row = h - 1; row >= 0; --row) {
        std::fwrite(rgb.data() + static_cast<std::size_t>(row) * w * 3, 1,
                    static_cast<std::size_t>(w) * 3, f);
    }
    std::fclose(f);
}

}  // namespace pelmora::testing
