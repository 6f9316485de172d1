// The window runner on GLFW + OpenGL 3 with Dear ImGui's backends.
//
// The loop is reactive: it sleeps until input arrives, a channel wakes it, or a requested
// repaint is due, so an idle window costs no CPU. How a drawn frame reaches the screen is
// the presenter's business (frame_presenter.hpp).
#include "window/stop_signals.hpp"
#include "window/window_runner.hpp"

#include "window/font_texture.hpp"
#include "window/frame_presenter.hpp"

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace pelmora::window {
namespace {

using Clock = std::chrono::steady_clock;

// Input keeps ImGui busy for a few frames (hover, press and release settle one frame late).
constexpr int kFramesAfterInput = 3;
// A presenter that does not wait for the display is paced to this, so a stream of mouse
// events does not draw more often than a screen refreshes.
constexpr auto kMinFrameInterval = std::chrono::microseconds(16'667);

std::atomic<bool> g_woken{false};
// A stop signal arrived: the window closes as if the rider had closed it.
std::atomic<bool> g_stop{false};

class GlfwViewport final : public app::Viewport {
  public:
    explicit GlfwViewport(GLFWwindow* window) : window_(window) {}

    bool close_requested() const override { return close_requested_; }
    void request_repaint() override { repaint_now_ = true; }
    void request_repaint_after(std::chrono::milliseconds delay) override {
        auto at = Clock::now() + delay;
        if (!repaint_at_ || at < *repaint_at_) repaint_at_ = at;
    }
    void set_fullscreen(bool fullscreen) override {
        if (fullscreen == is_fullscreen()) return;
        if (fullscreen) {
            glfwGetWindowPos(window_, &saved_x_, &saved_y_);
            glfwGetWindowSize(window_, &saved_w_, &saved_h_);
            GLFWmonitor* monitor = glfwGetPrimaryMonitor();
            if (!monitor) return;
            const GLFWvidmode* mode = glfwGetVideoMode(monitor);
            glfwSetWindowMonitor(window_, monitor, 0, 0, mode->width, mode->height,
                                 mode->refreshRate);
        } else {
            glfwSetWindowMonitor(window_, nullptr, saved_x_, saved_y_, saved_w_, saved_h_, 0);
        }
    }
    void request_close() override { glfwSetWindowShouldClose(window_, GLFW_TRUE); }
    std::function<void()> waker() override {
        return [] {
            g_woken = true;
            glfwPostEmptyEvent();
        };
    }

    // Runner side.
    void begin_frame(bool close_requested) {
        close_requested_ = close_requested;
        repaint_now_ = false;
        if (repaint_at_ && *repaint_at_ <= Clock::now()) repaint_at_.reset();
    }
    bool repaint_now() const { return repaint_now_; }
    void clear_repaint_request() { repaint_now_ = false; }
    std::optional<Clock::time_point> repaint_at() const { return repaint_at_; }

  private:
    bool is_fullscreen() const { return glfwGetWindowMonitor(window_) != nullptr; }

    GLFWwindow* window_;
    bool close_requested_ = false;
    bool repaint_now_ = false;
    std::optional<Clock::time_point> repaint_at_;
    int saved_x_ = 0, saved_y_ = 0, saved_w_ = 0, saved_h_ = 0;
};

// What input did since the last frame, for the loop to decide whether to draw. One per
// window, reached from GLFW's callbacks through the window's user pointer; main thread.
struct InputState {
    // Frames still to draw after the last input.
    int frames_left = 0;
    // The window's content was lost: the next frame is drawn whole.
    bool redraw_whole = false;
    // A key pressed and released between two frames (a quick tap, or keys a tool sends) would
    // never be seen down by the toolkit, which reads key state once per frame: it is held down
    // through the next frame instead.
    std::array<bool, 512> pressed_since_frame{};
    std::vector<int> tapped_keys;

    void note() { frames_left = kFramesAfterInput; }

    // Before the frame: the taps since the last one count as held.
    void hold_tapped_keys() {
        for (int key : tapped_keys) ImGui::GetIO().KeysDown[key] = true;
        pressed_since_frame.fill(false);
    }

    // After the frame: they are released, and the next frame sees that.
    void release_tapped_keys() {
        if (tapped_keys.empty()) return;
        for (int key : tapped_keys) ImGui::GetIO().KeysDown[key] = false;
        tapped_keys.clear();
        note();
    }
};

InputState& input_of(GLFWwindow* window) {
    return *static_cast<InputState*>(glfwGetWindowUserPointer(window));
}

void note_input(GLFWwindow* window) {
    input_of(window).note();
}

void on_window_refresh(GLFWwindow* window) {
    input_of(window).redraw_whole = true;
    note_input(window);
}
void on_window_size(GLFWwindow* window, int, int) {
    input_of(window).redraw_whole = true;
    note_input(window);
}
void on_cursor_pos(GLFWwindow* window, double, double) {
    note_input(window);
}
void on_mouse_button(GLFWwindow* window, int, int, int) {
    note_input(window);
}
void on_scroll(GLFWwindow* window, double, double) {
    note_input(window);
}
void on_key(GLFWwindow* window, int key, int, int action, int) {
    InputState& input = input_of(window);
    input.note();
    if (key < 0 || key >= static_cast<int>(input.pressed_since_frame.size())) return;
    if (action == GLFW_PRESS) {
        input.pressed_since_frame[static_cast<std::size_t>(key)] = true;
    } else if (action == GLFW_RELEASE && input.pressed_since_frame[static_cast<std::size_t>(key)]) {
        input.tapped_keys.push_back(key);
    }
}
void on_char(GLFWwindow* window, unsigned int) {
    note_input(window);
}
void on_cursor_enter(GLFWwindow* window, int) {
    note_input(window);
}
void on_focus(GLFWwindow* window, int) {
    note_input(window);
}

const char* glfw_error_text() {
    const char* text = nullptr;
    glfwGetError(&text);
    return text ? text : "unknown GLFW error";
}

// The primary screen's work area (without panels and docks), when the window system says.
std::optional<std::pair<int, int>> work_area() {
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    if (!monitor) return std::nullopt;
    int x = 0, y = 0, w = 0, h = 0;
    glfwGetMonitorWorkarea(monitor, &x, &y, &w, &h);
    if (w <= 0 || h <= 0) return std::nullopt;
    return std::pair{w, h};
}

}  // namespace

WindowOptions fit_to_work_area(WindowOptions options, int area_width, int area_height) {
    if (area_width <= 0 || area_height <= 0) return options;
    options.width = std::min(options.width, area_width);
    options.height = std::min(options.height, area_height);
    options.min_width = std::min(options.min_width, options.width);
    options.min_height = std::min(options.min_height, options.height);
    return options;
}

std::optional<std::string> run_native(const std::string& app_name, const WindowOptions& wanted,
                                      const AppCreator& create) {
    if (!glfwInit()) return std::string("Could not start the window system: ") + glfw_error_text();
    const auto area = work_area();
    const WindowOptions options =
        area ? fit_to_work_area(wanted, area->first, area->second) : wanted;

    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHintString(GLFW_X11_CLASS_NAME, app_name.c_str());
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, app_name.c_str());
    GLFWwindow* window =
        glfwCreateWindow(options.width, options.height, options.title.c_str(), nullptr, nullptr);
    if (!window) {
        std::string error = std::string("Could not open the window: ") + glfw_error_text();
        glfwTerminate();
        return error;
    }
    glfwSetWindowSizeLimits(window, options.min_width, options.min_height, GLFW_DONT_CARE,
                            GLFW_DONT_CARE);
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);

    InputState input;
    glfwSetWindowUserPointer(window, &input);
    // Our callbacks first: ImGui's backend chains to them.
    glfwSetWindowRefreshCallback(window, on_window_refresh);
    glfwSetWindowSizeCallback(window, on_window_size);
    glfwSetCursorPosCallback(window, on_cursor_pos);
    glfwSetMouseButtonCallback(window, on_mouse_button);
    glfwSetScrollCallback(window, on_scroll);
    glfwSetKeyCallback(window, on_key);
    glfwSetCharCallback(window, on_char);
    glfwSetCursorEnterCallback(window, on_cursor_enter);
    glfwSetWindowFocusCallback(window, on_focus);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // no imgui.ini beside the rider's files
    ImGui_ImplGlfw_InitForOpenGL(window, true);
    ImGui_ImplOpenGL3_Init("#version 130");

    GlfwViewport viewport(window);
    const std::unique_ptr<FramePresenter> presenter =
        make_frame_presenter(window, options.partial_redraw);
    auto last_frame = Clock::now() - kMinFrameInterval;
    std::unique_ptr<WindowApp> app = create(viewport);
    watch_stop_signals([] {
        g_stop = true;
        glfwPostEmptyEvent();
    });

    bool running = true;
    bool first = true;
    bool pending_messages = false;
    while (running) {
        // Sleep until there is a reason to draw (a close asked for by the last frame, or a stop
        // signal, is one).
        if (!first && !viewport.repaint_now() && input.frames_left <= 0 && !g_woken && !g_stop &&
            !glfwWindowShouldClose(window)) {
            if (auto at = viewport.repaint_at()) {
                double wait = std::chrono::duration<double>(*at - Clock::now()).count();
                if (wait > 0) glfwWaitEventsTimeout(wait);
                glfwPollEvents();
            } else {
                glfwWaitEvents();
            }
        } else {
            glfwPollEvents();
        }
        pending_messages = g_woken.exchange(false) || pending_messages;
        const bool due = viewport.repaint_at() && *viewport.repaint_at() <= Clock::now();
        const bool close = glfwWindowShouldClose(window) || g_stop;
        // Messages wait for a repaint already scheduled (the ride's quarter-second tick):
        // a trainer at 4 Hz and a strap at 1 Hz then cost no frames of their own.
        const bool for_messages = pending_messages && !viewport.repaint_at();
        if (!(first || viewport.repaint_now() || input.frames_left > 0 || for_messages || due ||
              close)) {
            continue;
        }
        first = false;
        pending_messages = false;
        if (input.frames_left > 0) --input.frames_left;
        if (presenter->needs_pacing()) {
            std::this_thread::sleep_until(last_frame + kMinFrameInterval);
            last_frame = Clock::now();
        }

        viewport.begin_frame(close);
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplGlfw_NewFrame();
        input.hold_tapped_keys();
        ImGui::NewFrame();
        app->update(viewport);
        ImGui::Render();
        input.release_tapped_keys();

        int fb_w = 0, fb_h = 0;
        glfwGetFramebufferSize(window, &fb_w, &fb_h);
        if (std::exchange(input.redraw_whole, false)) presenter->invalidate();
        presenter->present(*ImGui::GetDrawData(), fb_w, fb_h);
        release_font_pixels();  // the font texture exists from the first frame on

        // A text field's caret blinks: keep drawing slowly while one has focus.
        // Events drained by this frame asked for a repaint that this frame has just done.
        viewport.clear_repaint_request();
        if (ImGui::GetIO().WantTextInput) {
            viewport.request_repaint_after(std::chrono::milliseconds(500));
        }
        if (close) running = false;
    }

    app->on_exit();
    app.reset();
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    glfwDestroyWindow(window);
    glfwTerminate();
    return std::nullopt;
}

}  // namespace pelmora::window
