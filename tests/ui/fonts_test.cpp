#include "ui/fonts.hpp"
#include "support/headless_ui.hpp"
#include "ui/theme.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <string>
#include <vector>

namespace pelmora::ui {
namespace {

TEST(Fonts, TextIsDrawnAtTheRequestedSizeAndRestoredAfter) {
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

TEST(Fonts, BarlowCoversTheInterfaceGlyphs) {
    testing::HeadlessUi ui;
    setup_theme();
    // The dashes, ellipsis, bullet, middle dot, arrows and accented names of the interface.
    for (ImWchar c : {0x2014, 0x2013, 0x2026, 0x2022, 0x00B7, 0x2191, 0x2192, 0x00E9, 0x0141}) {
        for (FontChoice f : {font_medium(14), font_black(20)}) {
            EXPECT_NE(resolve_font(f)->FindGlyphNoFallback(c), nullptr) << std::hex << c;
        }
    }
}

// Decodes UTF-8 text into the code points the toolkit would look up.
std::vector<ImWchar> code_points(std::string_view text) {
    std::vector<ImWchar> out;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        unsigned int c = 0;
        p += ImTextCharFromUtf8(&c, p, end);
        out.push_back(static_cast<ImWchar>(c));
    }
    return out;
}

TEST(Fonts, RidersNamesAndInitialsHaveTheirGlyphs) {
    testing::HeadlessUi ui;
    setup_theme();
    auto missing = [](const FontChoice& f, std::string_view text) {
        std::string out;
        for (ImWchar c : code_points(text)) {
            if (resolve_font(f)->FindGlyphNoFallback(c)) continue;
            char hex[16];
            std::snprintf(hex, sizeof(hex), "U+%04X ", static_cast<unsigned>(c));
            out += hex;
        }
        return out;
    };
    // Names are drawn at 14 px and below: the name field, the rider tiles, "Rides for {}".
    const std::string names =
        "Zoë Łódź Ștefan Țăran Νίκος "
        "Дмитрий Євген "
        "Nguyễn Đức";
    for (FontChoice f : {font_medium(14), font_medium(13), font_black(12)}) {
        EXPECT_EQ(missing(f, names), "") << f.size;
    }
    // Initials on the larger avatars come from the 24 px bake.
    for (FontChoice f : {font_black(15), font_black(23.5f)}) {
        EXPECT_EQ(missing(f, "ÉŁȘΝΔДЖЯЄ"), "") << f.size;
    }
}

TEST(Fonts, EachChoiceDrawsWithItsOwnFace) {
    testing::HeadlessUi ui;
    setup_theme();
    const ImFont* medium = resolve_font(font_medium(42));
    const ImFont* black = resolve_font(font_black(42));
    EXPECT_THAT(medium->GetDebugName(), ::testing::StartsWith("pelmora_medium@"));
    EXPECT_THAT(black->GetDebugName(), ::testing::StartsWith("pelmora_black@"));
    // Text without a family of its own is drawn in Barlow Medium too.
    EXPECT_EQ(resolve_font(FontChoice{FontFamily::Proportional, 42}), medium);
}

TEST(Fonts, LargeBakesCoverWhatTheInterfaceDrawsLarge) {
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

TEST(Fonts, AtlasStaysSmall) {
    testing::HeadlessUi ui;
    setup_theme();
    // On a software renderer the texture is process memory, four bytes a texel.
    const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    // About 2.7 MB, a sixth of it for the Greek, Cyrillic and Vietnamese letters of names.
    EXPECT_LE(atlas.TexWidth * atlas.TexHeight, 680 * 1024);
}

}  // namespace
}  // namespace pelmora::ui
