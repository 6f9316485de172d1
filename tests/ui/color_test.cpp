/*
 * Compares colour arithmetic with stored channel values: fading to an alpha, laying a colour over
 * an opaque background, and converting it for the toolkit. Colours hold premultiplied channels,
 * while the toolkit takes straight ones.
 */
#include "ui/color.hpp"
#include "ui/palette.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

namespace pelmora::ui {
namespace {

TEST(Colors, PremultipliedVectors) {
    struct Case {
        const char* what;
        Color32 got;
        Color32 stored;
    };
    // A faded share becomes a rounded alpha: 0.25 x 255 = 63.75 gives 64, and 0.92 x 255 = 234.6
    // gives 235.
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

TEST(Colors, OverAnOpaqueBackground) {
    // Over black a premultiplied colour shows its stored channels, even those above its alpha.
    EXPECT_EQ(ACCENT.at_alpha(77).over(Color32::rgb(0, 0, 0)), Color32::rgb(38, 128, 79));
    // (38, 128, 79) + (8, 10, 14) x (1 - 77/255)
    EXPECT_EQ(ACCENT.at_alpha(77).over(WINDOW_BG), Color32::rgb(44, 135, 89));
    // An opaque colour lets nothing of the background through.
    EXPECT_EQ(TEXT.over(WINDOW_BG), TEXT);
}

TEST(Colors, ToolkitColourCompositesToTheStoredOne) {
    // Straight colour × alpha must give the premultiplied value back where it fits.
    const Color32 faded = SURFACE.faded(0.92f);
    const ImU32 straight = faded.to_imgui();
    const int r = (straight >> IM_COL32_R_SHIFT) & 0xFF;
    // Rounding the straight channel to a whole number shifts it by at most 0.5, and scaling by an
    // alpha below 255 only shrinks that.
    EXPECT_NEAR(r * faded.a / 255.0, faded.r, 0.5);
    EXPECT_EQ((straight >> IM_COL32_A_SHIFT) & 0xFF, faded.a);
}

}  // namespace
}  // namespace pelmora::ui
