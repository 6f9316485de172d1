// The free ride's control card on the ride screen (ERG | GRADE, the value, − / +), the key
// hint under it, and the ride screen's keys. Main thread only.
#pragma once

#include "app/pelmora_app.hpp"
#include "ui/layout_metrics.hpp"

namespace pelmora::ui {

// ImGui 1.86 names no function keys: F11 is looked up by the window backend's own key code,
// which GLFW's backend stores in KeysDown (GLFW_KEY_F11); a window test checks the value.
inline constexpr int kKeyF11 = 300;
// Letters and the minus and plus keys the same way (GLFW_KEY_N, _MINUS, _EQUAL, _KP_SUBTRACT,
// _KP_ADD): N skips a workout's interval, − and + change its intensity.
inline constexpr int kKeyN = 78;
inline constexpr int kKeyMinus = 45;
inline constexpr int kKeyEqual = 61;
inline constexpr int kKeyPadMinus = 333;
inline constexpr int kKeyPadPlus = 334;

// The key hint under the card.
inline constexpr std::string_view kRideKeysHint =
    "Space pause / resume  \u00b7  \u2191 \u2193 change  \u00b7  Shift bigger steps  \u00b7  "
    "F11 full screen  \u00b7  Esc leave full screen";

// The card with its hint line, `height` tall in all.
void free_ride_card(app::PelmoraApp& app, const LayoutMetrics& metrics, float height);

// Space, Up / Down (with Shift), N, − / +, F11 and Escape on the ride screen; nothing while a
// text field takes the keys.
void ride_keys(app::PelmoraApp& app);

}  // namespace pelmora::ui
