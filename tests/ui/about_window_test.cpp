/*
 * Drives the About window through simulated clicks and frames and checks the texts drawn. Update
 * results reach it in two ways: sent straight in by the test, to see each status text, or through
 * a gated check that answers only when told, to hold a check in flight while buttons are clicked.
 * Results show only after a frame, so frames come between an action and the texts expected from
 * it.
 */
#include "support/gated_update_check.hpp"
#include "support/ui_harness.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace pelmora::testing {
namespace {

// Frames until the running check's result is taken in.
void until_answered(UiHarness& h) {
    // Gives up after 2000 rounds of 5 ms, at least 10 s, so a check that never answers fails the
    // test and does not hang it.
    for (int i = 0; i < 2000 && h.app->updates().check_in_flight(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        h.frame();
    }
    ASSERT_FALSE(h.app->updates().check_in_flight());
    // One more frame, so that the texts drawn come from the result just taken in.
    h.frame();
}

TEST(AboutWindow, ShowsTheProductAndCloseClosesIt) {
    UiHarness h;
    h.frame();
    ASSERT_TRUE(h.click("Menu"));
    ASSERT_TRUE(h.click("About Torvel"));
    EXPECT_TRUE(h.app->ui().about_open);
    h.frame();
    for (const char* text :
         {"T", "Torvel", "Version 0.1.3", "Local-first indoor cycling trainer for Linux.",
          "\u00a9 2026 The Torvel authors", "Check for Updates", "Close"}) {
        EXPECT_TRUE(h.drawn(text)) << text;
    }
    ASSERT_TRUE(h.click("Close"));
    EXPECT_FALSE(h.app->ui().about_open);
    EXPECT_FALSE(h.drawn("Version 0.1.3"));
}

TEST(AboutWindow, TheStatusCardShowsEachResult) {
    UiHarness h;
    h.app->open_about();
    // From here on the results come from the test, in the order it sends them.
    auto updates = h.take_over_update_results();
    h.frame();
    EXPECT_TRUE(h.drawn("Checking for updates\u2026"));  // the check at start is running

    const update::UpdateOffer offer{"0.2.0", "https://example.test/dl", std::nullopt, false,
                                    update::UpdateReason::Optional};
    updates.send(update::UpToDate{});
    h.frame();
    EXPECT_TRUE(h.drawn("You're on the latest version."));
    EXPECT_FALSE(h.drawn("Checking for updates\u2026"));

    updates.send(update::Available{offer});
    h.frame();
    EXPECT_TRUE(h.drawn("Update available: 0.2.0"));
    EXPECT_TRUE(h.drawn("Download Update"));

    // A failure after an offer must replace it: the download button goes along with the offer's
    // text.
    updates.send(update::Failed{"Update server returned HTTP 500"});
    h.frame();
    EXPECT_TRUE(h.drawn("Update server returned HTTP 500"));
    EXPECT_FALSE(h.drawn("Download Update"));

    // The same version as the optional offer, so only the kind of result can change the wording.
    auto required = offer;
    required.required = true;
    required.reason = update::UpdateReason::MarkedRequired;
    updates.send(update::Required{required});
    h.frame();
    h.frame();
    EXPECT_TRUE(h.drawn("Required update: 0.2.0"));  // in the About window behind the modal
}

TEST(AboutWindow, CheckForUpdatesTwiceStartsOneCheckAndTheStatusChangesInPlace) {
    auto gate = std::make_shared<GatedUpdateCheck>();
    UiHarness h([gate](app::AppEnvironment& env) {
        env.check_for_update = [gate] { return gate->run(); };
    });
    // The check at start counts as the first run and has to finish before a click can start
    // another.
    gate->answer(update::UpToDate{});  // the check at start
    until_answered(h);
    EXPECT_EQ(gate->runs(), 1);

    h.app->open_about();
    h.frame();
    h.frame();
    ASSERT_TRUE(h.drawn("You're on the latest version."));
    ASSERT_TRUE(h.click("Check for Updates"));
    EXPECT_TRUE(h.drawn("Checking for updates\u2026"));
    // The second click falls while the first one's check is held at the gate, so it must not start
    // a run.
    ASSERT_TRUE(h.click("Check for Updates"));
    ASSERT_TRUE(h.click("Close"));
    h.frame();
    EXPECT_FALSE(h.app->ui().about_open);
    // From the menu, on any page, the check answers where the rider can see it.
    ASSERT_TRUE(h.click("Menu"));
    ASSERT_TRUE(h.click("Check for Updates\u2026"));
    h.frame();
    h.frame();
    EXPECT_TRUE(h.app->ui().about_open);
    EXPECT_TRUE(h.drawn("Checking for updates\u2026"));
    // Gives a wrongly started third run time to reach the gate before the runs are counted: one at
    // start and one for all the clicks.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(gate->runs(), 2);

    gate->answer(update::Available{
        {"0.2.0", "https://example.test/dl", std::nullopt, false, update::UpdateReason::Optional}});
    until_answered(h);
    EXPECT_TRUE(h.app->ui().about_open);
    EXPECT_TRUE(h.drawn("Update available: 0.2.0"));
    EXPECT_EQ(gate->runs(), 2);
    gate->release_all();
}

}  // namespace
}  // namespace pelmora::testing
