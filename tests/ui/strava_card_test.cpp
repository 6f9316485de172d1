// The Settings card "STRAVA" drawn headless: the rider's own application's fields and their
// hint, Connect opening the authorization link and the wait that Cancel ends, and the secret
// typed never drawn in clear.
#include "support/temp_dir.hpp"
#include "support/ui_harness.hpp"

#include <gtest/gtest.h>

namespace pelmora::testing {
namespace {

using app::Page;

TEST(StravaCard, AsksForTheRidersOwnApplicationAndWaitsForTheBrowser) {
    std::vector<std::string> opened;
    UiHarness h([&](app::AppEnvironment& env) {
        env.strava_source = strava::strava_source("https://127.0.0.1:9", std::nullopt);
        env.open_web_page = [&](const std::string& url) {
            opened.push_back(url);
            return std::optional<std::string>();
        };
    });
    h.app->go_to(Page::settings);
    h.frame();
    h.frame();
    ASSERT_TRUE(h.scroll_into_view("Connect##strava"));
    EXPECT_TRUE(h.drawn("STRAVA"));
    EXPECT_TRUE(h.drawn("Client ID"));
    EXPECT_TRUE(h.drawn("Client Secret"));
    EXPECT_TRUE(
        h.drawn("Make your own application at strava.com/settings/api; its Authorization "
                "Callback Domain must be 127.0.0.1"));

    ASSERT_TRUE(h.click("Strava Client ID field"));
    h.type("18532");
    ASSERT_TRUE(h.click("Strava Client Secret field"));
    h.type("typed5ecretOfTheApp");
    h.frame();
    EXPECT_EQ(h.app->strava().client_id_draft(), "18532");
    EXPECT_EQ(h.app->strava().client_secret_draft(), "typed5ecretOfTheApp");
    EXPECT_FALSE(h.drawn("typed5ecretOfTheApp"));

    ASSERT_TRUE(h.click("Connect##strava"));
    h.frame();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].rfind("https://127.0.0.1:9/oauth/authorize?client_id=18532&", 0), 0u);
    EXPECT_TRUE(h.drawn("Waiting for Strava in your browser\u2026"));
    ASSERT_TRUE(h.click("Cancel##strava"));
    h.frame();
    EXPECT_FALSE(h.drawn("Waiting for Strava in your browser\u2026"));
    EXPECT_TRUE(h.drawn("Connect##strava"));
}

}  // namespace
}  // namespace pelmora::testing
