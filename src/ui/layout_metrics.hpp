// The sizes the pages and cards use this frame. Fixed on every page but the ride screen,
// where they follow the window height (and grow by a fifth in full-screen mode).
#pragma once

namespace pelmora::ui {

struct LayoutMetrics {
    float hero_value_size = 42;
    float unit_size = 16;
    float chart_title_size = 32;
    float label_size = 22;
    float live_chart_height = 150;
    float profile_height = 120;
    float caption_size = 12;
    float button_height = 32;
    float hero_card_height = 100;
};

// `content_height` is the height of the window's content area in points.
LayoutMetrics compute_layout_metrics(float content_height, bool riding, bool fullscreen);

}  // namespace pelmora::ui
