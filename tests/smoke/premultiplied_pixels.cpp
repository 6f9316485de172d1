// Renders the interface's translucent palette colours with the real renderer (OpenGL under
// Xvfb) over black and over the history thumbnail's fill, reads the pixels back and compares
// them with the stored premultiplied colours composited by hand. Each colour is drawn twice:
// handed to the toolkit as a straight colour (the old way, for comparison) and by the
// premultiplied painter, which must match within 2 per channel. Writes the picture as a PPM.
#include "ui/color.hpp"
#include "ui/palette.hpp"
#include "ui/premultiplied.hpp"
#include "window/blend_modes.hpp"

#include "gl_pixels.hpp"

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using pelmora::ui::Color32;
namespace ui = pelmora::ui;

constexpr int kWidth = 640, kHeight = 490;

struct Pixel {
    int r, g, b;
};

// A premultiplied colour over an opaque background, as blending is meant to give it.
Pixel over(Color32 c, Color32 bg) {
    auto ch = [&](int p, int d) { return p + (d * (255 - c.a) + 127) / 255; };
    return {ch(c.r, bg.r), ch(c.g, bg.g), ch(c.b, bg.b)};
}

struct Sample {
    std::string name;
    Color32 colour;
    Color32 background;
    bool text = false;
    ImVec2 old_at{}, new_at{};
};

void draw(std::vector<Sample>& samples) {
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    dl->AddRectFilled(ImVec2(0, 0), ImVec2(kWidth, kHeight), IM_COL32(0, 0, 0, 255));
    float y = 10;
    for (Sample& s : samples) {
        const ImVec2 a(10, y), b(330, y);
        for (ImVec2 o : {a, b}) {
            dl->AddRectFilled(o, ImVec2(o.x + 300, o.y + 60), s.background.to_imgui());
        }
        if (s.text) {
            // The default font is a pixel font: scaled up, its strokes are solid blocks.
            ImFont* font = ImGui::GetFont();
            dl->AddText(font, 104, ImVec2(a.x + 120, a.y - 20), s.colour.to_imgui(), "I");
            ui::paint_text(dl, font, 104, ImVec2(b.x + 120, b.y - 20), s.colour, "I");
            s.old_at = ImVec2(a.x + 150, a.y + 30);
            s.new_at = ImVec2(b.x + 150, b.y + 30);
        } else {
            dl->AddCircleFilled(ImVec2(a.x + 150, a.y + 30), 26, s.colour.to_imgui(), 48);
            ui::fill_circle(dl, ImVec2(b.x + 150, b.y + 30), 26, s.colour, 48);
            s.old_at = ImVec2(a.x + 150, a.y + 30);
            s.new_at = ImVec2(b.x + 150, b.y + 30);
        }
        y += 70;
    }
}

Pixel read(ImVec2 at, int fb_h) {
    unsigned char p[4] = {};
    glReadPixels(static_cast<int>(at.x), fb_h - 1 - static_cast<int>(at.y), 1, 1, GL_RGBA,
                 GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

// The brightest pixel around `at`: a glyph's edges are partly covered, its stroke is not.
Pixel brightest(ImVec2 at, int fb_h) {
    Pixel best{0, 0, 0};
    for (int dy = -30; dy <= 30; ++dy) {
        for (int dx = -40; dx <= 40; ++dx) {
            const Pixel p = read(ImVec2(at.x + dx, at.y + dy), fb_h);
            if (p.r + p.g + p.b > best.r + best.g + best.b) best = p;
        }
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const pelmora::testing::GlPixelsWindow gl("premultiplied pixels", kWidth, kHeight);
    if (!gl.window()) return 1;
    GLFWwindow* window = gl.window();

    const Color32 black = Color32::rgb(0, 0, 0);
    const Color32 thumb = Color32::rgb(0x10, 0x14, 0x1C);
    std::vector<Sample> samples = {
        {"status-dot halo (ACCENT faded by 0.25)", ui::ACCENT.faded(0.25f), black},
        {"Z2 tile hover fill (ACCENT faded by 0.18)", ui::ACCENT.faded(0.18f), black},
        {"WORKOUT badge (POWER_ORANGE faded by 0.35)", ui::POWER_ORANGE.faded(0.35f), black},
        {"WORKOUT badge on the thumbnail", ui::POWER_ORANGE.faded(0.35f), thumb},
        {"hero-card border (ACCENT at alpha 140)", ui::ACCENT.at_alpha(140), black},
        {"ACCENT at alpha 77 (selection colour)", ui::ACCENT.at_alpha(77), black},
        {"coach cue text (HR_RED faded by 0.5)", ui::HR_RED.faded(0.5f), black, true},
    };

    int fb_w = 0, fb_h = 0;
    for (int frame = 0; frame < 3; ++frame) {
        glfwPollEvents();
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplGlfw_NewFrame();
        ImGui::NewFrame();
        draw(samples);
        ImGui::Render();
        glfwGetFramebufferSize(window, &fb_w, &fb_h);
        glViewport(0, 0, fb_w, fb_h);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        glFinish();
        if (frame < 2) glfwSwapBuffers(window);
    }

    bool ok = true;
    std::printf("%-44s %-15s %-15s %-15s\n", "colour (stored)", "expected", "straight (old)",
                "premultiplied");
    for (const Sample& s : samples) {
        const Pixel want = over(s.colour, s.background);
        const Pixel old = s.text ? brightest(s.old_at, fb_h) : read(s.old_at, fb_h);
        const Pixel now = s.text ? brightest(s.new_at, fb_h) : read(s.new_at, fb_h);
        const bool close = std::abs(now.r - want.r) <= 2 && std::abs(now.g - want.g) <= 2 &&
                           std::abs(now.b - want.b) <= 2;
        ok = ok && close;
        std::printf("%-44s (%3d,%3d,%3d)   (%3d,%3d,%3d)   (%3d,%3d,%3d) %s\n", s.name.c_str(),
                    want.r, want.g, want.b, old.r, old.g, old.b, now.r, now.g, now.b,
                    close ? "ok" : "FAIL");
    }
    if (argc > 1)
        pelmora::testing::write_ppm(argv[1], pelmora::testing::read_pixels(fb_w, fb_h), fb_w, fb_h);

    return ok ? 0 : 1;
}
