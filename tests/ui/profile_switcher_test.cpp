/*
 * Adds and switches riders by clicking on the first page, then checks the app's config and the
 * saved file. Each added rider becomes the active one, and both tests build on that.
 */
#include "support/temp_dir.hpp"
#include "support/ui_harness.hpp"

#include <gtest/gtest.h>

namespace pelmora::testing {
namespace {

TEST(ProfileSwitcher, AddRiderNamesByCountAndActivates) {
    UiHarness h;
    h.frame();
    ASSERT_TRUE(h.click("Add Rider"));  // 2 riders
    ASSERT_TRUE(h.click("Add Rider"));  // 3 riders
    ASSERT_EQ(h.app->config().profiles.size(), 3u);
    // Renames through the editable config, since config() is only read here. With three riders the
    // next name is "Rider 4", so the clash is certain.
    h.app->for_tests().riders.edit().profiles[1].name =
        "Rider 4";  // a rider may already carry the next name
    ASSERT_TRUE(h.click("Add Rider"));
    ASSERT_EQ(h.app->config().profiles.size(), 4u);
    EXPECT_EQ(h.app->config().profiles.back().name, "Rider 4");
    EXPECT_EQ(h.app->config().active_profile_id, h.app->config().profiles.back().id);
    EXPECT_EQ(h.app->ui().status_message, "New rider added");
}

TEST(ProfileSwitcher, ClickingARiderSwitchesOnlyToAnotherOne) {
    UiHarness h;
    h.frame();
    ASSERT_TRUE(h.click("Add Rider"));
    const std::string first = h.app->config().profiles[0].id;
    const std::string second = h.app->config().profiles[1].id;
    EXPECT_EQ(h.app->config().active_profile_id, second);
    // The rider is clicked by name but compared by id, so the two names must differ for the click
    // to hit the right one.
    ASSERT_TRUE(h.click(h.app->config().profiles[0].name));
    EXPECT_EQ(h.app->config().active_profile_id, first);
    const auto saved = read_file(h.home / "config" / "config.json");
    EXPECT_NE(saved.find(first), std::string::npos);
}

}  // namespace
}  // namespace pelmora::testing
