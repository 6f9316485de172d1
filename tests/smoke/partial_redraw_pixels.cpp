// Redrawing only the damaged regions must leave the same pixels as drawing the whole frame.
// Runs a dozen frames of two dashboard-like chart cards side by side (a table of framed
// cards, each with a shaded line plot whose data grows, a changing caption, translucent
// colours painted with the real renderer's additive blend), and in some frames a blend
// callback left without its reset before the second card. Each frame's damaged regions are
// redrawn over the previous frame's pixels as the partial presenter does, read back, and
// compared with the same draw data drawn whole. Writes a pair as PPMs.
#include "ui/charts/line_plot.hpp"
#include "ui/components.hpp"
#include "ui/fonts.hpp"
#include "ui/palette.hpp"
#include "ui/premultiplied.hpp"
#include "window/blend_modes.hpp"
#include "window/draw_damage.hpp"
#include "window/region_redraw.hpp"

#include "gl_pixels.hpp"

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

namespace ui = pelmora::ui;
namespace win = pelmora::window;

constexpr int kWidth = 900, kHeight = 360, kFrames = 12;

// One card's chart: the first frames have too few points for a line, as a ride's start does.
void chart_card(const char* id, const char* title, int frame, double level, ui::Color32 colour) {
    ui::framed(ui::dashboard_card_frame(), [&] {
        ui::label(title, ui::font_medium(18), colour);
        ui::label(std::to_string(static_cast<int>(level) + frame), ui::font_medium(12),
                  ui::TEXT_MUTED);
        ui::charts::Points points;
        for (int i = 0; i + 2 < frame; ++i) points.emplace_back(i, level + 20 * std::sin(i));
        ui::charts::LinePlot plot(id, 180);
        plot.include_x(0).include_x(12).include_y(0).include_y(level * 1.5);
        if (!points.empty()) plot.line(points, colour, 2.5f, true);
        plot.draw();
    });
}

void draw_scene(int frame) {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("cards", nullptr, ImGuiWindowFlags_NoDecoration);
    if (ImGui::BeginTable("##charts", 2, ImGuiTableFlags_SizingStretchSame)) {
        ImGui::TableNextColumn();
        chart_card("power", "POWER", frame, 200, ui::POWER_ORANGE);
        ImGui::TableNextColumn();
        if (frame % 4 == 1) {
            // A callback whose state outlives it: the second card, unchanged itself, blends
            // differently in this frame than in the frames around it.
            ImGui::GetWindowDrawList()->AddCallback(win::additive_blend, nullptr);
        }
        chart_card("hr", "HEART RATE", frame, 120, ui::HR_RED);
        ImGui::EndTable();
    }
    ImGui::End();
}

void draw_whole(ImDrawData& data, int w, int h) {
    glViewport(0, 0, w, h);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(&data);
}

}  // namespace

int main(int argc, char** argv) {
    const pelmora::testing::GlPixelsWindow gl("partial redraw", kWidth, kHeight);
    if (!gl.window()) return 1;
    GLFWwindow* window = gl.window();

    win::DrawDamage damage;
    int fb_w = 0, fb_h = 0;
    bool ok = true;
    int compared = 0;
    std::vector<unsigned char> partial, whole, failed_partial, failed_whole;
    for (int frame = 0; frame < kFrames; ++frame) {
        glfwPollEvents();
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplGlfw_NewFrame();
        ImGui::NewFrame();
        draw_scene(frame);
        ImGui::Render();
        ImDrawData& data = *ImGui::GetDrawData();
        glfwGetFramebufferSize(window, &fb_w, &fb_h);
        // The back buffer is never swapped: it keeps the last frame, as the presenter's does.
        const auto regions = damage.update(data);
        if (!regions) {
            draw_whole(data, fb_w, fb_h);
            std::printf("frame %2d: drawn whole\n", frame);
            continue;
        }
        for (const auto& region : *regions) win::redraw_region(data, region, fb_w, fb_h);
        glFinish();
        partial = pelmora::testing::read_pixels(fb_w, fb_h);
        // The whole frame is drawn in the same buffer: the next frame's regions go over it,
        // which is the same picture as long as the two agree.
        draw_whole(data, fb_w, fb_h);
        glFinish();
        whole = pelmora::testing::read_pixels(fb_w, fb_h);
        ++compared;
        int differing = 0, worst = 0, first_x = -1, first_y = -1;
        for (int pixel = 0; pixel < fb_w * fb_h; ++pixel) {
            int d = 0;
            for (int c = 0; c < 3; ++c) {
                const std::size_t i = static_cast<std::size_t>(pixel) * 3 + c;
                d = std::max(d, std::abs(int{partial[i]} - int{whole[i]}));
            }
            if (d == 0) continue;
            if (differing++ == 0) first_x = pixel % fb_w, first_y = fb_h - 1 - pixel / fb_w;
            worst = std::max(worst, d);
        }
        std::printf("frame %2d: %zu region(s), %d pixel(s) differ from the whole frame", frame,
                    regions->size(), differing);
        if (differing) std::printf(" (by up to %d, the first at %d,%d)", worst, first_x, first_y);
        std::printf("\n");
        if (differing && ok) {
            ok = false;
            failed_partial = partial;
            failed_whole = whole;
        }
    }
    if (compared < kFrames / 2) {
        std::printf("FAIL: only %d frames were drawn in regions\n", compared);
        ok = false;
    }
    if (!failed_whole.empty()) partial = failed_partial, whole = failed_whole;
    if (argc > 1 && !whole.empty()) {
        // The first pair that differed, or the last one.
        pelmora::testing::write_ppm(std::string(argv[1]) + "/partial_redraw_regions.ppm", partial,
                                    fb_w, fb_h);
        pelmora::testing::write_ppm(std::string(argv[1]) + "/partial_redraw_whole.ppm", whole, fb_w,
                                    fb_h);
    }

    std::puts(ok ? "regions match whole frames" : "FAIL");
    return ok ? 0 : 1;
}
