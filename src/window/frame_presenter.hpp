// Puts drawn frames on the screen. Everywhere but on a software rasterizer a frame is drawn
// whole and swapped (with vsync). On a software rasterizer, shading the whole window four
// times a second while riding costs a real share of a core, so there only the regions that
// changed are redrawn and copied to the window, where the platform can copy part of a frame.
//
// Main thread only, with the window's GL context current.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

struct GLFWwindow;
struct ImDrawData;

namespace pelmora::window {

class FramePresenter {
  public:
    virtual ~FramePresenter() = default;
    // Draws the frame into the window and shows it.
    virtual void present(ImDrawData& frame, int framebuffer_width, int framebuffer_height) = 0;
    // The window's content was lost (exposed): the next frame is drawn whole.
    virtual void invalidate() = 0;
    // Showing a frame does not wait for the display: the loop has to pace itself.
    virtual bool needs_pacing() const = 0;
};

// The presenter for this window: partial where `partial` says so (unset: on a software
// rasterizer) and the platform can show part of a frame; whole frames otherwise.
std::unique_ptr<FramePresenter> make_frame_presenter(GLFWwindow* window,
                                                     std::optional<bool> partial);

// Whether an OpenGL renderer string names one of Mesa's software rasterizers.
bool is_software_renderer(std::string_view gl_renderer);

}  // namespace pelmora::window
