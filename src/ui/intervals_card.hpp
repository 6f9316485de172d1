// The Settings card "INTERVALS.ICU" of the active rider.
#pragma once

namespace pelmora::app {
class PelmoraApp;
}

namespace pelmora::ui {

struct LayoutMetrics;

void intervals_card(app::PelmoraApp& app, const LayoutMetrics& metrics);

}  // namespace pelmora::ui
