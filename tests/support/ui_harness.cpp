#include "support/ui_harness.hpp"

#include "ui/frame.hpp"
#include "ui/theme.hpp"

namespace pelmora::testing {

UiHarness::UiHarness() : UiHarness(std::function<void(app::AppEnvironment&)>{}) {}

UiHarness::UiHarness(std::function<void(app::AppEnvironment&)> environment)
    : AppHarness(Options{.environment = std::move(environment), .before_app = [this] {
                             ui.frame([] {});  // a context with a built atlas, as the window has
                             ui::setup_theme();
                         }}) {}

void UiHarness::frame() {
    ui.frame([this] { ui::draw_frame(*app, viewport); });
    viewport.close_next_frame = false;
}

bool UiHarness::click(std::string_view label) {
    const bool found = ui.click(label, [this] { ui::draw_frame(*app, viewport); });
    viewport.close_next_frame = false;
    return found;
}

}  // namespace pelmora::testing
