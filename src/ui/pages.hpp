// The page bodies the shell's router draws, and the pieces pages share. Main thread only.
#pragma once

#include "app/ride/ride_summary.hpp"
#include "devices/ble_messages.hpp"
#include "ui/color.hpp"
#include "ui/layout_metrics.hpp"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora::app {
class PelmoraApp;
}

namespace pelmora::ui {

// This frame's layout metrics, from the window height.
LayoutMetrics frame_metrics(const app::PelmoraApp& app);

// One per `app::Page`, named after it; the shell's page table lists them.
void draw_home_page(app::PelmoraApp& app);
// A first start's questions (nothing once answered or skipped).
void draw_welcome_card(app::PelmoraApp& app, const LayoutMetrics& metrics);
void draw_ride_setup_page(app::PelmoraApp& app);
void draw_workout_builder_page(app::PelmoraApp& app);
void draw_riding_page(app::PelmoraApp& app);
void draw_history_page(app::PelmoraApp& app);
void draw_ride_detail_page(app::PelmoraApp& app);
// After a ramp test, over any page until the rider saves or keeps the FTP.
void draw_ramp_result(app::PelmoraApp& app);
// The question before a ride ends, and its summary after.
void draw_end_ride_question(app::PelmoraApp& app);
void draw_ride_summary(app::PelmoraApp& app);
std::vector<std::string> ride_summary_lines(const app::RideSummary& summary);
std::string ramp_result_text(float best_minute_w, std::uint16_t ftp);
// The history page's weekly bars, training load and power curves.
void draw_progress_section(app::PelmoraApp& app);
void draw_profile_page(app::PelmoraApp& app);
void draw_settings_page(app::PelmoraApp& app);
// The riding page's control bar at the foot of the window.
void draw_ride_bar(app::PelmoraApp& app);

struct ProfileSwitcherOptions {
    std::string_view badge_label;
    float avatar_size = 36;
    float tile_width = 112;
    float tile_height = 96;
};
// The strip of rider tiles with the "Add Rider" tile (home and profile pages).
void draw_profile_switcher(app::PelmoraApp& app, const ProfileSwitcherOptions& options);

// The greeting for a local time of day.
std::string_view greeting_for(std::chrono::seconds time_of_day);

// How a page names a connection state, and in which colour; a role without its device is
// `offline` ("NOT CONNECTED" on the home page, "OFFLINE" in Settings).
struct StateLook {
    std::string_view label;
    Color32 color;
};
StateLook state_look(devices::ConnectionState state, std::string_view offline);

}  // namespace pelmora::ui
