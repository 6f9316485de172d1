// The widgets every page shares. Each draws into the current layout once per frame from its
// inputs alone; controls return true in the frame they were clicked. Main thread only.
#pragma once

#include "core/cue_tone.hpp"
#include "ui/color.hpp"
#include "ui/components/frame.hpp"
#include "ui/fonts.hpp"
#include "ui/layout_metrics.hpp"
#include "ui/premultiplied.hpp"

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace pelmora::ui {

// A text in the given font and colour.
void label(std::string_view text, const FontChoice& font, Color32 color);
// A text centred on `centre`, painted without taking layout space.
void paint_text_centred(ImDrawList* painter, ImVec2 centre, std::string_view text,
                        const FontChoice& font, Color32 color);
// A text whose left end is at `left_middle.x` and whose middle is at `left_middle.y`,
// painted without taking layout space.
void paint_text_left(ImDrawList* painter, ImVec2 left_middle, std::string_view text,
                     const FontChoice& font, Color32 color);
// Extra vertical space on top of the usual item spacing.
void space(float px);
// Exactly `px` between the previous item and the next (the item spacing included).
void gap(float px);

// A text wrapped at `width` from where it starts.
void wrapped_label(std::string_view text, const FontChoice& font, Color32 color, float width);
// A text centred in a region `width` wide that starts at the cursor.
void centred_label(std::string_view text, const FontChoice& font, Color32 color, float width);
// A button in the toolkit's own look, its text in `font`; true when clicked.
bool plain_button(std::string_view text, const FontChoice& font);
// A turning arc, for work in progress; whoever draws it keeps frames coming.
void spinner(float radius, Color32 colour);

// A checkbox with its label; true when it was toggled this frame.
bool checkbox(std::string_view text, bool* value);

void status_dot(bool connected, bool pulse);
void card_header(std::string_view text, Color32 color);
// A coach cue shown `age_secs` ago.
void coach_flash(std::string_view message, core::CueTone tone, float age_secs);
void hr_hero_card(std::uint16_t heart_rate, std::uint16_t max_hr, const LayoutMetrics& metrics);
void paint_avatar(ImDrawList* painter, ImVec2 min, ImVec2 max, std::string_view initials,
                  unsigned avatar);
bool action_button(std::string_view text, bool primary, const LayoutMetrics& metrics,
                   float width = 140);
void paint_hr_ring(ImDrawList* painter, ImVec2 min, ImVec2 max, bool show_zone, Color32 color,
                   float percent);
bool top_bar_button(std::string_view text);
// A square − or + of the ride screen's control card.
bool step_button(std::string_view text, ImVec2 size);
// With a target, the target stands beside the power and the power takes the colour of how
// far it is from it.
void power_hero_card(const LayoutMetrics& metrics, std::optional<float> power_w, float ftp,
                     float weight_kg, std::optional<float> target_w = std::nullopt);
void connection_badge(std::string_view device_label, bool connected);
void profile_header_bar(std::string_view workout_name);
// `target_limited`: the trainer holds less (or more) than the ride asked; a note says so.
void cadence_target_card(const LayoutMetrics& metrics, std::optional<float> cadence_rpm,
                         std::optional<float> target_power_w, float power_w,
                         bool target_limited = false);
void live_chart_card_header(std::string_view title, Color32 title_color, std::string_view caption,
                            const LayoutMetrics& metrics);
bool nav_tab(std::string_view text, bool selected);
// A vertical scroll area filling the panel whose content is at most `max_width` wide
// (0 = no limit).
void nav_page(const char* id, float max_width, const std::function<void()>& body);
// Draws `body` in a region at most `max_width` wide (0 = no limit).
void limit_width(float max_width, const std::function<void()>& body);
void zone_bar(Color32 a, Color32 b, Color32 c, float fraction);

// The frame of the hero cards: content at least the full width and `hero_card_height` tall.
FrameStyle hero_card_frame(const LayoutMetrics& metrics);
// The frame of the dashboard's other cards (charts, free-ride control): the full width, and at
// least `height` tall in all (0: as tall as the content).
FrameStyle dashboard_card_frame(float height = 0);

}  // namespace pelmora::ui
