// The Settings card "STRAVA" of the active rider.
#pragma once

namespace pelmora::app {
class PelmoraApp;
}

namespace pelmora::ui {

struct LayoutMetrics;

void strava_card(app::PelmoraApp& app, const LayoutMetrics& metrics);

}  // namespace pelmora::ui
