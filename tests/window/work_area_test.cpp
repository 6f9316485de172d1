#include "window/window_runner.hpp"

#include <gtest/gtest.h>

namespace pelmora::window {
namespace {

TEST(WorkArea, TheWindowNeverOpensLargerThanTheScreensWorkArea) {
    const WindowOptions wanted{.title = "Torvel",
                               .width = 1440,
                               .height = 900,
                               .min_width = 1024,
                               .min_height = 700,
                               .partial_redraw = std::nullopt};
    const struct {
        int area_w, area_h;
        int w, h, min_w, min_h;
    } cases[] = {
        {1920, 1080, 1440, 900, 1024, 700},  // room to spare: as asked
        {1280, 720, 1280, 720, 1024, 700},   // a small laptop screen
        {1280, 690, 1280, 690, 1024, 690},   // the same with a panel: even the smallest fits
        {1000, 600, 1000, 600, 1000, 600},
        {0, 0, 1440, 900, 1024, 700},  // the window system did not say
    };
    for (const auto& c : cases) {
        const WindowOptions o = fit_to_work_area(wanted, c.area_w, c.area_h);
        EXPECT_EQ(o.width, c.w) << c.area_w << "x" << c.area_h;
        EXPECT_EQ(o.height, c.h) << c.area_w << "x" << c.area_h;
        EXPECT_EQ(o.min_width, c.min_w) << c.area_w << "x" << c.area_h;
        EXPECT_EQ(o.min_height, c.min_h) << c.area_w << "x" << c.area_h;
    }
}

}  // namespace
}  // namespace pelmora::window
