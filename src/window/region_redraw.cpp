/*
 * Turns a damaged region from ImGui's display coordinates into framebuffer pixels and repaints it
 * with a scissored clear and a clipped draw.
 */
#include "window/region_redraw.hpp"

#include <backends/imgui_impl_opengl3.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace pelmora::window {

PixelRect to_pixels(const DamageRect& r, const ImDrawData& data, int fb_w, int fb_h) {
    const ImVec2 scale = data.FramebufferScale;
    // Near edges round down and far edges up, so partly covered pixels are included: at scale 1.5,
    // x from 3 to 5 becomes 4 to 8.
    const int x0 = std::max(0, static_cast<int>(std::floor((r.x0 - data.DisplayPos.x) * scale.x)));
    const int y0 = std::max(0, static_cast<int>(std::floor((r.y0 - data.DisplayPos.y) * scale.y)));
    const int x1 =
        std::min(fb_w, static_cast<int>(std::ceil((r.x1 - data.DisplayPos.x) * scale.x)));
    const int y1 =
        std::min(fb_h, static_cast<int>(std::ceil((r.y1 - data.DisplayPos.y) * scale.y)));
    // Clamping can make the size of an outside region negative, which empty() covers.
    return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect redraw_region(ImDrawData& frame, const DamageRect& region, int fb_w, int fb_h) {
    const PixelRect p = to_pixels(region, frame, fb_w, fb_h);
    if (p.empty()) return p;
    glViewport(0, 0, fb_w, fb_h);
    glClearColor(0.f, 0.f, 0.f, 1.f);
    // The viewport does not limit glClear; the scissor does.
    glEnable(GL_SCISSOR_TEST);
    // GL counts rows from the bottom.
    glScissor(p.x, fb_h - (p.y + p.height), p.width, p.height);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    draw_clipped(frame, region, [](ImDrawData& d) { ImGui_ImplOpenGL3_RenderDrawData(&d); });
    return p;
}

}  // namespace pelmora::window
