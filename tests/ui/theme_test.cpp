#include "support/headless_ui.hpp"
#include "support/log_capture.hpp"
#include "ui/layout_metrics.hpp"
#include "ui/palette.hpp"
#include "ui/theme.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdint>
#include <string_view>

namespace pelmora::ui {
namespace {

TEST(Colors, PremultipliedVectors) {
    struct Case {
        const char* what;
        Color32 got;
        Color32 stored;
    };
    const Case cases[] = {
        {"ACCENT at alpha 140", ACCENT.at_alpha(140), {53, 168, 106, 140}},
        {"ACCENT at alpha 77", ACCENT.at_alpha(77), {38, 128, 79, 77}},
        {"ACCENT at alpha 217", ACCENT.at_alpha(217), {66, 205, 130, 217}},
        {"ACCENT faded by 0.25", ACCENT.faded(0.25f), {34, 117, 72, 64}},
        {"ACCENT faded by 0.5", ACCENT.faded(0.5f), {50, 161, 101, 128}},
        {"SURFACE faded by 0.92", SURFACE.faded(0.92f), {27, 30, 38, 235}},
        {"opaque stays", TEXT.faded(1.0f), TEXT},
        {"faded to nothing", HR_RED.faded(0.0f), {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got, c.stored) << c.what << ": got " << int(c.got.r) << "," << int(c.got.g)
                                   << "," << int(c.got.b) << "," << int(c.got.a);
    }
}

TEST(Colors, AvatarAndZoneColours) {
    EXPECT_EQ(avatar_color(9), avatar_color(1));
    EXPECT_EQ(avatar_color(1), Color32::rgb(0x4C, 0xC9, 0xF0));
    EXPECT_EQ(zone_color(1), ZONE_SLATE);
    EXPECT_EQ(zone_color(2), ACCENT);
    EXPECT_EQ(zone_color(3), ZONE_YELLOW);
    EXPECT_EQ(zone_color(4), POWER_ORANGE);
    EXPECT_EQ(zone_color(5), HR_RED);
    EXPECT_EQ(zone_color(0), HR_RED);
    EXPECT_EQ(zone_color(9), HR_RED);
}

TEST(Colors, ToolkitColourCompositesToTheStoredOne) {
    // Straight colour × alpha must give the premultiplied value back where it fits.
    const Color32 faded = SURFACE.faded(0.92f);
    const ImU32 straight = faded.to_imgui();
    const int r = (straight >> IM_COL32_R_SHIFT) & 0xFF;
    EXPECT_NEAR(r * faded.a / 255.0, faded.r, 0.5);
    EXPECT_EQ((straight >> IM_COL32_A_SHIFT) & 0xFF, faded.a);
}

TEST(LayoutMetrics, FixedOffTheRideScreen) {
    const LayoutMetrics m = compute_layout_metrics(2000, false, true);
    EXPECT_EQ(m.hero_value_size, 42);
    EXPECT_EQ(m.live_chart_height, 150);
    EXPECT_EQ(m.button_height, 32);
    EXPECT_EQ(m.caption_size, 12);
}

TEST(LayoutMetrics, RideScreenFollowsTheHeight) {
    // 900 tall: h2 = 736.
    const LayoutMetrics m = compute_layout_metrics(900, true, false);
    EXPECT_FLOAT_EQ(m.hero_value_size, 85.5f);
    EXPECT_FLOAT_EQ(m.unit_size, 25.2f);
    EXPECT_FLOAT_EQ(m.chart_title_size, 36);
    EXPECT_FLOAT_EQ(m.label_size, 31.5f);
    EXPECT_FLOAT_EQ(m.live_chart_height, 220.8f);
    EXPECT_FLOAT_EQ(m.profile_height, 235.52f);
    EXPECT_FLOAT_EQ(m.hero_card_height, 125.12f);
    EXPECT_EQ(m.caption_size, 13);
    EXPECT_EQ(m.button_height, 42);

    // Small windows clamp low, full-screen on a tall screen clamps high.
    const LayoutMetrics low = compute_layout_metrics(500, true, false);
    EXPECT_EQ(low.hero_value_size, 56);
    EXPECT_EQ(low.live_chart_height, 130);  // h2 = 400: 120 → 130
    const LayoutMetrics high = compute_layout_metrics(1600, true, true);
    EXPECT_EQ(high.hero_value_size, 110);
    EXPECT_EQ(high.chart_title_size, 56);
    EXPECT_EQ(high.live_chart_height, 340);
    EXPECT_EQ(high.hero_card_height, 220);
}

TEST(Theme, InstallsFontsColoursAndSpacing) {
    testing::HeadlessUi ui;
    testing::LogCapture log;
    setup_theme();
    EXPECT_TRUE(APP_FONTS_LOADED);
    EXPECT_TRUE(log.has(spdlog::level::info, "pelmora::ui::theme",
                        "Loaded bundled Barlow UI fonts (SIL OFL)"));
    EXPECT_EQ(font_medium(18), (FontChoice{FontFamily::Medium, 18}));
    EXPECT_EQ(font_black(42), (FontChoice{FontFamily::Black, 42}));

    const ImGuiStyle& style = ImGui::GetStyle();
    EXPECT_EQ(style.ItemSpacing.x, 12);
    EXPECT_EQ(style.ItemSpacing.y, 10);
    EXPECT_EQ(style.FramePadding.x, 16);
    EXPECT_EQ(style.FramePadding.y, 10);
    // A label without its own colour is drawn in TEXT.
    EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(style.Colors[ImGuiCol_Text]), TEXT.to_imgui());
    EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(style.Colors[ImGuiCol_WindowBg]), WINDOW_BG.to_imgui());
}

TEST(Theme, TextIsDrawnAtTheRequestedSizeAndRestoredAfter) {
    testing::HeadlessUi ui;
    setup_theme();
    float inside = 0, after = 0, baked_black = 0;
    ui.frame([&] {
        ImGui::Begin("t");
        {
            ScopedFont big(font_black(85.5f));
            inside = ImGui::GetFontSize();
            baked_black = ImGui::GetFont()->FontSize;
            ImGui::TextUnformatted("212");
        }
        after = ImGui::GetFontSize();
        ImGui::End();
    });
    EXPECT_FLOAT_EQ(inside, 85.5f);
    EXPECT_GE(baked_black, 85.5f);  // scaled down from a larger bake, never up
    EXPECT_FLOAT_EQ(after, 14);     // the body style
}

TEST(Theme, BarlowCoversTheInterfaceGlyphs) {
    testing::HeadlessUi ui;
    setup_theme();
    // The dashes, ellipsis, bullet, middle dot, arrows and accented names of the interface.
    for (ImWchar c : {0x2014, 0x2013, 0x2026, 0x2022, 0x00B7, 0x2191, 0x2192, 0x00E9, 0x0141}) {
        for (FontChoice f : {font_medium(14), font_black(20)}) {
            EXPECT_NE(resolve_font(f)->FindGlyphNoFallback(c), nullptr) << std::hex << c;
        }
    }
}

TEST(Theme, LargeBakesCoverWhatTheInterfaceDrawsLarge) {
    testing::HeadlessUi ui;
    setup_theme();
    auto covers = [](const FontChoice& f, std::string_view text) {
        for (char c : text) {
            if (!resolve_font(f)->FindGlyphNoFallback(static_cast<ImWchar>(c))) return false;
        }
        return true;
    };
    // The ride screen's big numbers and, full screen on a tall display, its chart titles.
    EXPECT_TRUE(covers(font_black(110), "0123456789 --"));
    EXPECT_TRUE(covers(font_black(56), "HEART RATE (LAST 5 MIN)"));
    // Greetings, page titles, units and the target.
    EXPECT_TRUE(covers(font_black(36), "Good afternoon, Welcome back"));
    EXPECT_TRUE(covers(font_medium(36), "bpm rpm W --"));
}

TEST(Theme, FontAtlasStaysSmall) {
    testing::HeadlessUi ui;
    setup_theme();
    // On a software renderer the texture is process memory, four bytes a texel.
    const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    EXPECT_LE(atlas.TexWidth * atlas.TexHeight, 600 * 1024);
}

TEST(Fonts, PixelsAreReleasedOnceTheRendererHasTheTexture) {
    ImFontAtlas atlas;
    ImGuiContext* context = ImGui::CreateContext(&atlas);
    ImGui::SetCurrentContext(context);
    ImGui::GetIO().IniFilename = nullptr;
    setup_fonts();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    atlas.GetTexDataAsRGBA32(&pixels, &w, &h);  // what the renderer uploads

    release_font_pixels();
    EXPECT_NE(atlas.TexPixelsAlpha8, nullptr) << "no texture yet";
    atlas.SetTexID(reinterpret_cast<ImTextureID>(std::intptr_t{1}));
    release_font_pixels();
    EXPECT_EQ(atlas.TexPixelsAlpha8, nullptr);
    EXPECT_EQ(atlas.TexPixelsRGBA32, nullptr);

    // Frames go on with the glyph tables alone.
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(800, 600);
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    ImGui::Begin("t");
    {
        ScopedFont f(font_black(20));
        ImGui::TextUnformatted("Zo\u00eb \u2192");
        EXPECT_GT(ImGui::CalcTextSize("Zo\u00eb").x, 20.0f);
    }
    ImGui::End();
    ImGui::Render();
    release_font_pixels();  // once done, nothing more to do
    ImGui::DestroyContext(context);
}

}  // namespace
}  // namespace pelmora::ui
