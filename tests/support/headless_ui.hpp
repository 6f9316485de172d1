// Runs frames of the interface without a window: a GUI context with a fixed display size and
// no renderer, a recording viewport, and a mouse that can move and click by label.
#pragma once

#include "support/fake_viewport.hpp"
#include "ui/item_probe.hpp"

#include <imgui.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora::testing {

// GLFW's key codes, which the window backend puts in KeysDown.
inline constexpr int kKeySpace = 32;
inline constexpr int kKeyEscape = 256;
inline constexpr int kKeyEnter = 257;
inline constexpr int kKeyDown = 264;
inline constexpr int kKeyUp = 265;
inline constexpr int kKeyF11 = 300;

class HeadlessUi {
  public:
    // The named keys map to the key codes the window's backend (GLFW) uses.
    explicit HeadlessUi(ImVec2 display_size = ImVec2(1440, 900));
    ~HeadlessUi();
    HeadlessUi(const HeadlessUi&) = delete;
    HeadlessUi& operator=(const HeadlessUi&) = delete;

    // Runs one frame that calls `draw`; the probe holds what it drew.
    void frame(const std::function<void()>& draw);
    // Runs one frame and returns the text the widgets of its first window put on screen, as
    // the toolkit's own log records it: one line per row, items of a row joined by a space.
    // The toolkit ends its log with that window, so `draw` should put what is to be read in
    // one window of its own. Text painted straight onto a draw list is not in it.
    std::string frame_text(const std::function<void()>& draw);

    void move_mouse(ImVec2 position);
    // Presses and releases the primary button over `position`, one frame each (plus one
    // frame to hover first and one to draw the result), so the control sees a whole click.
    void click_at(ImVec2 position, const std::function<void()>& draw);
    // Clicks the centre of the last item drawn with this label; false when none was drawn.
    bool click(std::string_view label, const std::function<void()>& draw);
    // The same with Ctrl held: a drag field turns into a text field.
    bool ctrl_click(std::string_view label, const std::function<void()>& draw);
    // Turns the mouse wheel over `position` (negative: down), one frame (plus one to draw).
    void wheel(ImVec2 position, float lines, const std::function<void()>& draw);
    // Presses and releases a key (an index into the toolkit's KeysDown, as the window
    // backend fills it), Shift held when `shift`: one frame down, one up, one to draw.
    void press_key(int key, bool shift, const std::function<void()>& draw);
    // Types UTF-8 text into the focused text field, in one frame (plus one to draw it).
    void type(std::string_view text, const std::function<void()>& draw);

    const ui::ItemProbe& probe() const { return probe_; }

  private:
    ImGuiContext* context_;
    ui::ItemProbe probe_;
};

}  // namespace pelmora::testing
