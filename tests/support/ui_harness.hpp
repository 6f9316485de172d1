// The application with its interface on the headless GUI context: frames draw the pages,
// and the test can look for what was drawn and click it.
#pragma once

#include "support/app_harness.hpp"
#include "support/headless_ui.hpp"

#include <string_view>

namespace pelmora::testing {

// Holds the GUI context, so that it exists before the model is built.
struct HeadlessUiHolder {
    HeadlessUi ui;
};

class UiHarness : public HeadlessUiHolder, public AppHarness {
  public:
    UiHarness();
    // With changes to the test environment, made before the model is built.
    explicit UiHarness(std::function<void(app::AppEnvironment&)> environment);

    // Runs one frame of the window.
    void frame() override;
    // Whether the last frame drew an item with this label.
    bool drawn(std::string_view label) const { return ui.probe().find(label).has_value(); }
    // Clicks the item with this label (drawn in the previous frame); false when absent.
    bool click(std::string_view label);
    // Ctrl+click: a drag field becomes a text field.
    bool ctrl_click(std::string_view label);
    // Scrolls the page under the middle of the window to its end.
    void scroll_to_end();
    // Scrolls the page down until the item with this label is wholly on screen; false when
    // it never is.
    bool scroll_into_view(std::string_view label);
    // Types into the focused text field.
    void type(std::string_view text);
    // Presses a key (kKeySpace, kKeyUp, …), with Shift when `shift`.
    void press_key(int key, bool shift = false);
};

}  // namespace pelmora::testing
