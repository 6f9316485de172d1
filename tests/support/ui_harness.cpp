/*
 * Drives the application through the headless GUI: each action passes the same drawing callback,
 * so input acts on the real pages. The GUI context is a base listed before the application
 * harness, so it is built first and destroyed last.
 */
#include "support/ui_harness.hpp"

#include "ui/frame.hpp"
#include "ui/theme.hpp"

namespace pelmora::testing {

UiHarness::UiHarness() : UiHarness(std::function<void(app::AppEnvironment&)>{}) {}

UiHarness::UiHarness(std::function<void(app::AppEnvironment&)> environment)
    : AppHarness(Options{.environment = std::move(environment), .before_app = [this] {
                             // Runs through the before_app hook; ui can be used here already
                             // because its base is constructed before AppHarness.
                             ui.frame([] {});  // a context with a built atlas, as the window has
                             ui::setup_theme();
                         }}) {}

void UiHarness::frame() {
    ui.frame([this] { ui::draw_frame(*app, viewport); });
    // Cleared after drawing, so a close request set for one frame does not carry over into the
    // next.
    viewport.close_next_frame = false;
}

bool UiHarness::click(std::string_view label) {
    // The result is held back so that the close flag is reset before returning, whether or not the
    // label was found.
    const bool found = ui.click(label, [this] { ui::draw_frame(*app, viewport); });
    viewport.close_next_frame = false;
    return found;
}

bool UiHarness::ctrl_click(std::string_view label) {
    return ui.ctrl_click(label, [this] { ui::draw_frame(*app, viewport); });
}

void UiHarness::scroll_to_end() {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // Negative wheel steps scroll down; the pointer sits at the centre, so the page there receives
    // them.
    ui.wheel(ImVec2(display.x / 2, display.y / 2), -100,
             [this] { ui::draw_frame(*app, viewport); });
}

bool UiHarness::scroll_into_view(std::string_view label) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // Looks before each scroll, so an item already in view moves nothing. It only goes down, and
    // gives up after 60 scrolls. On a display 720 high, an item from 700 to 730 does not count
    // yet.
    for (int step = 0; step < 60; ++step) {
        const auto item = ui.probe().find(label);
        if (item && item->min.y >= 0 && item->max.y <= display.y) return true;
        ui.wheel(ImVec2(display.x / 2, display.y / 2), -2,
                 [this] { ui::draw_frame(*app, viewport); });
    }
    return false;
}

void UiHarness::type(std::string_view text) {
    ui.type(text, [this] { ui::draw_frame(*app, viewport); });
}

void UiHarness::press_key(int key, bool shift) {
    ui.press_key(key, shift, [this] { ui::draw_frame(*app, viewport); });
    viewport.close_next_frame = false;
}

}  // namespace pelmora::testing
