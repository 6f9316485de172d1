// The native window runner: opens the window, creates the application once a GUI context
// exists, and drives its frames until the window closes. Only one implementation is built
// per platform (GLFW + OpenGL 3 on Linux).
#pragma once

#include "app/viewport.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pelmora::window {

struct WindowOptions {
    std::string title;
    int width = 0;
    int height = 0;
    int min_width = 0;
    int min_height = 0;
    // Redraw only the regions a frame changed (true), or whole frames (false); unset, only
    // on a software rasterizer, where it pays.
    std::optional<bool> partial_redraw;
};

// The options with the window's size (and its smallest size) made to fit a screen's work
// area of this size: a window taller than the screen would hide the ride bar off its edge.
WindowOptions fit_to_work_area(WindowOptions options, int area_width, int area_height);

// What the runner drives: one `update` per frame on the main thread, inside a GUI frame, and
// `on_exit` once when the window closes.
class WindowApp {
  public:
    virtual ~WindowApp() = default;
    virtual void update(app::Viewport& viewport) = 0;
    virtual void on_exit() = 0;
};

using AppCreator = std::function<std::unique_ptr<WindowApp>(app::Viewport&)>;

// Returns when the window has closed: nothing on success, else the runner's error text.
std::optional<std::string> run_native(const std::string& app_name, const WindowOptions& options,
                                      const AppCreator& create);

}  // namespace pelmora::window
