/*
 * Computes the ride screen's sizes as shares of the window height, each held within its own
 * limits; other pages get the struct's defaults.
 */
#include "ui/layout_metrics.hpp"

#include <algorithm>

namespace pelmora::ui {

LayoutMetrics compute_layout_metrics(float h, bool riding, bool fullscreen) {
    if (!riding) return LayoutMetrics{};
    const float s = fullscreen ? 1.2f : 1.0f;
    // A height of 800 leaves 636, so the live chart gets about 191, or 229 in full screen.
    const float h2 = std::max(h - 164.0f, 400.0f);
    LayoutMetrics m;
    m.hero_value_size = std::clamp(0.095f * h * s, 56.0f, 110.0f);
    m.unit_size = std::clamp(0.028f * h * s, 16.0f, 32.0f);
    m.chart_title_size = std::clamp(0.04f * h * s, 28.0f, 56.0f);
    m.label_size = std::clamp(0.035f * h * s, 20.0f, 36.0f);
    m.live_chart_height = std::clamp(0.30f * h2 * s, 130.0f, 340.0f);
    m.profile_height = std::clamp(0.32f * h2 * s, 150.0f, 380.0f);
    m.caption_size = 13;
    m.button_height = 42;
    m.hero_card_height = std::clamp(0.17f * h2 * s, 120.0f, 220.0f);
    return m;
}

}  // namespace pelmora::ui
