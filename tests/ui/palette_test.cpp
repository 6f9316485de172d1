/*
 * Pins which colour each number gets: avatar 9 comes round to the colour of 1, and zones 0 and 9
 * fall back to the colour of zone 5.
 */
#include "ui/palette.hpp"

#include <gtest/gtest.h>

namespace pelmora::ui {
namespace {

TEST(Palette, AvatarAndZoneColours) {
    EXPECT_EQ(avatar_color(9), avatar_color(1));
    EXPECT_EQ(avatar_color(1), Color32::rgb(0x4C, 0xC9, 0xF0));
    EXPECT_EQ(zone_color(1), ZONE_SLATE);
    EXPECT_EQ(zone_color(2), ACCENT);
    EXPECT_EQ(zone_color(3), ZONE_YELLOW);
    EXPECT_EQ(zone_color(4), POWER_ORANGE);
    EXPECT_EQ(zone_color(5), HR_RED);
    EXPECT_EQ(zone_color(0), HR_RED);
    EXPECT_EQ(zone_color(9), HR_RED);
}

}  // namespace
}  // namespace pelmora::ui
