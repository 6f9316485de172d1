/*
 * Clicks what surrounds the pages: the tabs, which switch pages and vanish on the riding page, and
 * the fullscreen button, whose label and flag change with each click.
 */
#include "support/ui_harness.hpp"

#include <gtest/gtest.h>

namespace pelmora::testing {
namespace {

using app::Page;

TEST(Shell, TabsNavigateAndAreGoneWhileRiding) {
    UiHarness h;
    h.frame();
    ASSERT_TRUE(h.click("Settings"));
    EXPECT_EQ(h.app->ui().page, Page::settings);
    ASSERT_TRUE(h.click("History"));
    EXPECT_EQ(h.app->ui().page, Page::history);
    ASSERT_TRUE(h.click("Home"));
    EXPECT_EQ(h.app->ui().page, Page::home);

    // No ride is started; the page alone is enough to hide the tabs.
    h.app->go_to(Page::riding);
    h.frame();
    EXPECT_TRUE(h.drawn("RIDING"));
    EXPECT_FALSE(h.drawn("Home"));
    EXPECT_FALSE(h.drawn("Settings"));
}

TEST(Shell, FullscreenToggleAsksTheWindowBothWays) {
    UiHarness h;
    h.frame();
    ASSERT_TRUE(h.click("Fullscreen"));
    EXPECT_TRUE(h.app->ui().fullscreen);
    ASSERT_TRUE(h.click("Exit Fullscreen"));
    EXPECT_FALSE(h.app->ui().fullscreen);
    // Comparing the whole list also rules out repeated requests.
    EXPECT_EQ(h.viewport.fullscreen_requests, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace pelmora::testing
