// The presenter that redraws and shows only the regions a frame changed, through
// GLX_MESA_copy_sub_buffer: the back buffer is never swapped, so it keeps the last frame.
// Main thread only, with the window's GL context current.
#pragma once

#include "window/frame_presenter.hpp"

namespace pelmora::window {

// Null when the platform cannot copy part of the back buffer to the window.
std::unique_ptr<FramePresenter> make_partial_presenter(GLFWwindow* window);

}  // namespace pelmora::window
