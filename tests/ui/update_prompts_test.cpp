/*
 * Feeds update results into a headless app and checks the two windows they lead to: an offer that
 * can be put off while the pages stay drawn behind it, and a required update that replaces the
 * pages and takes their clicks. A test first takes over the result channel, then sends a result
 * and draws frames until the window has settled. A check started from the window gets a new
 * channel, so the sending end must be taken over again after "Check Again".
 */
#include "support/gated_update_check.hpp"
#include "support/ui_harness.hpp"
#include "ui/frame.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace pelmora::testing {
namespace {

using app::Page;
using update::UpdateReason;

// Version and link are fixed, and the tests repeat both in the texts and addresses they expect, so
// a change here has to be made there too.
update::UpdateOffer offer(bool required, UpdateReason reason,
                          std::optional<std::string> notes = std::nullopt) {
    return {"0.2.0", "https://example.test/torvel-0.2.0.deb", std::move(notes), required, reason};
}

// Two frames: a window that sizes itself to its content settles in the second.
void settle(UiHarness& h) {
    h.frame();
    h.frame();
}

TEST(UpdateAvailableWindow, ShowsTheOfferAndLaterHidesIt) {
    UiHarness h;
    auto updates = h.take_over_update_results();
    updates.send(update::Available{offer(false, UpdateReason::Optional, "Faster charts")});
    settle(h);
    EXPECT_TRUE(h.drawn("Update available"));
    EXPECT_TRUE(h.drawn("Torvel 0.2.0 is available"));
    EXPECT_TRUE(h.drawn("You are running version 0.1.3."));
    EXPECT_TRUE(h.drawn("Faster charts"));
    EXPECT_TRUE(h.drawn("Home"));  // the pages go on behind it

    ASSERT_TRUE(h.click("Later"));
    // The click draws its own frames, so the next line already sees the screen without the window.
    EXPECT_TRUE(h.app->ui().update_dismissed);
    EXPECT_FALSE(h.drawn("Update available"));
}

TEST(UpdateAvailableWindow, DownloadOpensTheLinkAndSaysSo) {
    UiHarness h;
    auto updates = h.take_over_update_results();
    updates.send(update::Available{offer(false, UpdateReason::Optional)});
    settle(h);
    ASSERT_TRUE(h.click("Download Update"));
    EXPECT_EQ(h.opened_urls, std::vector<std::string>{"https://example.test/torvel-0.2.0.deb"});
    EXPECT_TRUE(h.drawn("Opening download in your browser\u2026"));
}

TEST(UpdateAvailableWindow, AFailedBrowserLaunchShowsItsError) {
    // This opener fails with a text. The window must show that text in place of the line that says
    // the download is opening.
    UiHarness h([](app::AppEnvironment& env) {
        env.open_download_url = [](const std::string&) -> std::optional<std::string> {
            return "Could not open download link (xdg-open not found)";
        };
    });
    auto updates = h.take_over_update_results();
    updates.send(update::Available{offer(false, UpdateReason::Optional)});
    settle(h);
    ASSERT_TRUE(h.click("Download Update"));
    EXPECT_TRUE(h.drawn("Could not open download link (xdg-open not found)"));
    EXPECT_FALSE(h.drawn("Opening download in your browser\u2026"));
}

TEST(RequiredUpdate, TitleAndBodyFollowTheReason) {
    // The last row pairs a required update with the reason Optional, which gets the general
    // wording. It shares its title with BelowMinimum, so only the body tells those two apart.
    const struct {
        UpdateReason reason;
        const char* title;
        const char* body;
    } cases[] = {
        {UpdateReason::MarkedRequired, "Critical update required",
         "A required security or bug-fix update is available. Install it before riding again."},
        {UpdateReason::BelowMinimum, "Update required",
         "This version of Torvel is no longer supported. Install the latest release to "
         "continue."},
        {UpdateReason::Optional, "Update required", "Please update Torvel to continue."},
    };
    for (const auto& c : cases) {
        // A new app for each row, so that no window or text of one reason is left over for the
        // next.
        UiHarness h;
        auto updates = h.take_over_update_results();
        updates.send(update::Required{offer(true, c.reason)});
        settle(h);
        EXPECT_TRUE(h.drawn(c.title)) << c.title;
        EXPECT_TRUE(h.drawn(c.body)) << c.body;
        EXPECT_TRUE(h.drawn("Torvel 0.2.0 is required"));
        EXPECT_TRUE(h.drawn("Installed version: 0.1.3"));
        EXPECT_FALSE(h.drawn("Update available"));
    }
}

TEST(RequiredUpdate, NotesShowOnlyWhenNotEmpty) {
    // Covers a note with text, an empty note and no note at all.
    for (const auto& notes : {std::optional<std::string>("Fixes ERG drift"),
                              std::optional<std::string>(""), std::optional<std::string>()}) {
        UiHarness h;
        auto updates = h.take_over_update_results();
        updates.send(update::Required{offer(true, UpdateReason::MarkedRequired, notes)});
        settle(h);
        // Comparing an empty optional with a string gives false, so both the empty note and the
        // missing one expect no text here.
        EXPECT_EQ(h.drawn("Fixes ERG drift"), notes == "Fixes ERG drift");
        // An empty note is no item at all (and so no gap).
        EXPECT_FALSE(h.drawn(""));
    }
}

TEST(RequiredUpdate, BlocksEveryPageAndEveryClickButItsButtons) {
    // "Check Again" starts a check that keeps running until the end of the test.
    auto gate = std::make_shared<GatedUpdateCheck>();
    // Both lambdas hold their own share of the gate, so it lives as long as the check can still
    // use it.
    UiHarness h([gate](app::AppEnvironment& env) {
        env.check_for_update = [gate] { return gate->run(); };
    });
    settle(h);
    // Where the pages and the About window put their controls before the update arrives.
    std::vector<ui::ProbedItem> before = h.ui.probe().items();
    h.app->open_about();
    settle(h);
    const auto close = h.ui.probe().find("Close");
    ASSERT_TRUE(close);
    // The list holds copies from the time before the update. They keep the places of controls that
    // the layer is about to hide, and those places are what gets clicked below.
    before.push_back(*close);

    auto updates = h.take_over_update_results();
    updates.send(update::Required{offer(true, UpdateReason::MarkedRequired)});
    settle(h);
    EXPECT_TRUE(h.drawn("Critical update required"));
    EXPECT_FALSE(h.drawn("Home"));  // no page is drawn
    EXPECT_TRUE(h.drawn("Close"));  // the About window is, behind the layer
    // Sent while the layer is up. The clicks below draw many frames, any of which would apply the
    // reading if device events were still being handled.
    h.send(devices::event::HeartRateReading{150});

    // The modal's own buttons are the only things that may take a click.
    std::vector<ui::ProbedItem> buttons;
    for (const char* label : {"Download Update", "Check Again", "Quit"}) {
        const auto button = h.ui.probe().find(label);
        ASSERT_TRUE(button) << label;
        buttons.push_back(*button);
    }
    for (const auto& item : before) {
        // The middle of the old control: one from (100, 40) to (180, 60) is clicked at (140, 50).
        const ImVec2 at((item.min.x + item.max.x) / 2, (item.min.y + item.max.y) / 2);
        // A point inside one of the modal's buttons, edges included, is left out, since a click
        // there would rightly act on the modal and prove nothing about the control behind it.
        if (std::any_of(buttons.begin(), buttons.end(), [&](const ui::ProbedItem& b) {
                return at.x >= b.min.x && at.x <= b.max.x && at.y >= b.min.y && at.y <= b.max.y;
            })) {
            continue;
        }
        // Clicks a bare position, because the hidden page controls are no longer among the drawn
        // labels and could not be found by name. The lambda draws the frames in which the click is
        // handled.
        h.ui.click_at(at, [&h] { ui::draw_frame(*h.app, h.viewport); });
        // Checked after each click, with the old label in the message, so a failure names the
        // control that got through: a tab would change the page, Close would shut the About
        // window.
        EXPECT_TRUE(h.drawn("Critical update required")) << item.label;
        EXPECT_EQ(h.app->ui().page, Page::home) << item.label;
        EXPECT_TRUE(h.app->ui().about_open) << item.label;
        EXPECT_FALSE(h.app->ui().fullscreen) << item.label;
    }
    EXPECT_EQ(h.app->sensors().heart_rate_bpm, 0);  // device events wait too
    // Catches a fullscreen request even if a later click had set the flag back.
    EXPECT_TRUE(h.viewport.fullscreen_requests.empty());

    ASSERT_TRUE(h.click("Download Update"));
    EXPECT_EQ(h.opened_urls.size(), 1u);
    EXPECT_TRUE(h.drawn("Opening download in your browser\u2026"));

    ASSERT_TRUE(h.click("Check Again"));
    // Stays true for certain, because the gate holds the check until it is released at the end.
    EXPECT_TRUE(h.app->updates().check_in_flight());
    EXPECT_FALSE(h.drawn("Opening download in your browser\u2026"));  // a new check clears it
    EXPECT_TRUE(h.drawn("Checking for updates\u2026"));               // under the buttons

    ASSERT_TRUE(h.click("Quit"));
    // The viewport only counts the request, so the app is still there for the lines after it.
    EXPECT_EQ(h.viewport.close_requests, 1);
    // Lets the held check finish before the harness goes away; nothing else in this test would end
    // it.
    gate->release_all();
}

TEST(RequiredUpdate, GoesAwayWhenALaterCheckNoLongerRequiresIt) {
    UiHarness h;
    auto updates = h.take_over_update_results();
    updates.send(update::Required{offer(true, UpdateReason::BelowMinimum)});
    settle(h);
    ASSERT_TRUE(h.drawn("Update required"));
    ASSERT_TRUE(h.click("Check Again"));
    // The new check has a channel of its own; its result arrives there.
    auto again = h.take_over_update_results();
    again.send(update::UpToDate{});
    settle(h);
    EXPECT_FALSE(h.drawn("Update required"));
    EXPECT_TRUE(h.drawn("Home"));
    // A click that changes the page shows that the layer has stopped taking input, not just that
    // it is out of sight.
    ASSERT_TRUE(h.click("Settings"));
    EXPECT_EQ(h.app->ui().page, Page::settings);
}

}  // namespace
}  // namespace pelmora::testing
