// The interface's colours. One dark theme only.
#pragma once

#include "ui/color.hpp"

#include <array>

namespace pelmora::ui {

inline constexpr Color32 WINDOW_BG = Color32::rgb(8, 10, 14);
inline constexpr Color32 PANEL_BG = Color32::rgb(18, 22, 28);
inline constexpr Color32 SURFACE = Color32::rgb(28, 32, 40);
inline constexpr Color32 SURFACE_RAISED = Color32::rgb(34, 38, 46);
inline constexpr Color32 HOVER_BG = Color32::rgb(40, 46, 56);
inline constexpr Color32 PRESSED_BG = Color32::rgb(50, 58, 70);
inline constexpr Color32 BORDER = Color32::rgb(55, 60, 70);
inline constexpr Color32 TEXT = Color32::rgb(240, 244, 248);
inline constexpr Color32 TEXT_MUTED = Color32::rgb(130, 140, 155);
inline constexpr Color32 ACCENT = Color32::rgb(72, 220, 140);
inline constexpr Color32 POWER_ORANGE = Color32::rgb(255, 122, 46);
inline constexpr Color32 CADENCE_CYAN = Color32::rgb(76, 201, 240);
inline constexpr Color32 HR_RED = Color32::rgb(255, 95, 100);
inline constexpr Color32 ZONE_YELLOW = Color32::rgb(255, 200, 61);
inline constexpr Color32 ZONE_SLATE = Color32::rgb(120, 150, 185);
inline constexpr Color32 WARNING_AMBER = Color32::rgb(255, 180, 80);
inline constexpr Color32 ERROR_RED = Color32::rgb(255, 100, 100);
inline constexpr Color32 WHITE = Color32::rgb(255, 255, 255);

// A history card's thumbnail, and the words of its WORKOUT badge, which lies on the thumbnail
// in POWER_ORANGE at 35 %.
inline constexpr Color32 THUMB_BG = Color32::rgb(0x10, 0x14, 0x1C);
inline constexpr Color32 BADGE_TEXT = TEXT;
inline constexpr float kBadgeFillShare = 0.35f;

// Avatar backgrounds, indexed by a rider's avatar number modulo 8.
inline constexpr std::array<Color32, 8> AVATAR_COLORS = {
    Color32::rgb(0xFF, 0x7A, 0x2E), Color32::rgb(0x4C, 0xC9, 0xF0), Color32::rgb(0x48, 0xDC, 0x8C),
    Color32::rgb(0xFF, 0x5F, 0x64), Color32::rgb(0xA7, 0x8B, 0xFA), Color32::rgb(0xFF, 0xC8, 0x3D),
    Color32::rgb(0x58, 0xD6, 0x8D), Color32::rgb(0xD2, 0xA8, 0x57),
};

inline constexpr Color32 avatar_color(unsigned avatar) {
    return AVATAR_COLORS[avatar % 8];
}

// Heart-rate zone colours for zones 1 to 5; anything outside 1 to 4 shows as zone 5.
inline constexpr Color32 zone_color(int zone) {
    switch (zone) {
        case 1:
            return ZONE_SLATE;
        case 2:
            return ACCENT;
        case 3:
            return ZONE_YELLOW;
        case 4:
            return POWER_ORANGE;
        default:
            return HR_RED;
    }
}

}  // namespace pelmora::ui
