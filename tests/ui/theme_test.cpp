#include "ui/theme.hpp"
#include "support/headless_ui.hpp"
#include "support/log_capture.hpp"
#include "ui/palette.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdint>
#include <string_view>

namespace pelmora::ui {
namespace {

TEST(Theme, TheTextSelectionShowsTheStoredColourOverTheTextField) {
    testing::HeadlessUi ui;
    setup_theme();
    // The toolkit blends it straight; opaque, it shows ACCENT at alpha 77 over the field's
    // WINDOW_BG: (38, 128, 79) + (8, 10, 14) x (1 - 77/255).
    EXPECT_EQ(ImGui::GetColorU32(ImGuiCol_TextSelectedBg), IM_COL32(44, 135, 89, 255));
}

TEST(Theme, InstallsFontsColoursAndSpacing) {
    testing::HeadlessUi ui;
    testing::LogCapture log;
    setup_theme();
    EXPECT_TRUE(APP_FONTS_LOADED);
    EXPECT_TRUE(log.has(logging::Level::info, "pelmora::ui::theme",
                        "Loaded bundled Barlow UI fonts (SIL OFL)"));

    const ImGuiStyle& style = ImGui::GetStyle();
    EXPECT_EQ(style.ItemSpacing.x, 12);
    EXPECT_EQ(style.ItemSpacing.y, 10);
    EXPECT_EQ(style.FramePadding.x, 16);
    EXPECT_EQ(style.FramePadding.y, 10);
    // A label without its own colour is drawn in TEXT.
    EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(style.Colors[ImGuiCol_Text]), TEXT.to_imgui());
    EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(style.Colors[ImGuiCol_WindowBg]),
              WINDOW_BG.to_imgui());
}

}  // namespace
}  // namespace pelmora::ui
