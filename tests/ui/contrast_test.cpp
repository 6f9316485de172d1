// Small texts must read against what they lie on: WCAG's 4.5:1 for normal text.
#include "ui/charts/line_plot.hpp"
#include "ui/palette.hpp"
#include "ui/route_view.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace pelmora::ui {
namespace {

// Relative luminance, from 0 for black to 1 for white, as the three weights add up to 1. Alpha is
// ignored, so the colours passed in must be opaque.
double luminance(Color32 c) {
    const auto channel = [](std::uint8_t v) {
        const double s = v / 255.0;
        // The straight part covers channel values up to 10, as 10 / 255 = 0.0392; from 11 on the
        // power curve applies.
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

// The order of the two colours does not matter, since the lighter one always goes on top of the
// fraction.
double contrast(Color32 a, Color32 b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(Contrast, SmallTextsReadAgainstWhatTheyLieOn) {
    // The fill is translucent, so it is first laid over the thumbnail's background to get the
    // colour the text really lies on.
    const Color32 badge_fill = POWER_ORANGE.faded(kBadgeFillShare).over(THUMB_BG);
    const struct {
        const char* what;
        Color32 text, background;
    } pairs[] = {
        {"chart axis values on the plot", charts::kAxisLabelColour, WINDOW_BG},
        {"chart axis values on a card", charts::kAxisLabelColour, PANEL_BG},
        {"muted words on a card", TEXT_MUTED, PANEL_BG},
        {"muted words on a raised surface", TEXT_MUTED, SURFACE},
        {"the history card's WORKOUT badge", BADGE_TEXT, badge_fill},
        {"the gap ahead of the ghost on the ride screen", ghost_gap_colour(12), WINDOW_BG},
        {"the gap behind the ghost on the ride screen", ghost_gap_colour(-8), WINDOW_BG},
        {"the gap ahead of the ghost on a card", ghost_gap_colour(12), PANEL_BG},
        {"the gap behind the ghost on a card", ghost_gap_colour(-8), PANEL_BG},
    };
    for (const auto& p : pairs) {
        EXPECT_GE(contrast(p.text, p.background), 4.5) << p.what;
    }
    // The measure itself: white on black is 21:1, the grid colour on the plot is far below.
    EXPECT_NEAR(contrast(WHITE, Color32::rgb(0, 0, 0)), 21.0, 1e-9);
    // Shows that the measure can also come out low.
    EXPECT_LT(contrast(SURFACE_RAISED, WINDOW_BG), 1.5);
}

}  // namespace
}  // namespace pelmora::ui
