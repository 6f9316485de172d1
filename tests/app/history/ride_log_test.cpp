// Storing a finished ride: the history first, then the ride file and the figures, and only
// then the announcements; each ride's file is the one written for it, even when another ride
// of the same title started in the same minute.
#include "support/health/memory_health_store.hpp"
#include "support/ride_script.hpp"
#include "support/scoped_tz.hpp"
#include "support/temp_dir.hpp"

#include "storage/ride_analysis_file.hpp"

#include <gtest/gtest.h>

namespace pelmora::testing {
namespace {

namespace ev = devices::event;

// The rider holds `watts` for `secs` riding seconds; the trainer counts 10 m a second.
void ride_at(AppHarness& h, float watts, int secs) {
    for (int k = 0; k < secs; ++k) {
        h.send(ev::TrainerData{watts, 90.0f, 36.0f, 10.0f * static_cast<float>(k)});
        ride_for(h, 1s);
    }
}

// The ride page's power over the seconds read back from the ride's file.
double page_average_power(AppHarness& h, const std::string& ride_id) {
    h.app->open_ride(ride_id);
    const auto& detail = h.app->ride_detail();
    if (!detail || detail->file_problem) return -1;
    double sum = 0;
    int n = 0;
    for (const auto& stretch : detail->stretches) {
        for (const auto& p : stretch) {
            if (!p.power_w) continue;
            sum += *p.power_w;
            ++n;
        }
    }
    return n == 0 ? -1 : sum / n;
}

// Frames until the figures rebuilt from the ride files have arrived.
void until_rebuilt(AppHarness& h) {
    for (int i = 0; i < 500 && h.app->analyses().rebuilding(); ++i) {
        std::this_thread::sleep_for(10ms);
        h.frame();
    }
    ASSERT_FALSE(h.app->analyses().rebuilding());
}

TEST(RideLog, TwoRidesOfOneTitleInOneMinuteKeepTheirOwnFilesAndFigures) {
    ScopedTz utc("UTC0");
    AppHarness h;
    const storage::ConfigLocation location = h.app->config_location();
    connect_devices(h);
    h.frame();
    // 09:00:00 and 09:00:35: one minute, one title, one name worked out from them.
    for (const float watts : {100.0f, 300.0f}) {
        h.app->start_free_ride();
        ride_at(h, watts, 35);
        h.app->end_workout_ride();
    }
    ASSERT_EQ(h.app->rides().size(), 2u);
    const core::RideRecord second = h.app->rides()[0];
    const core::RideRecord first = h.app->rides()[1];
    EXPECT_EQ(first.ride_file, "2026-06-15_0900_Free_Ride.fit");
    EXPECT_EQ(second.ride_file, "2026-06-15_0900_Free_Ride-2.fit");
    EXPECT_NEAR(page_average_power(h, second.id), 300, 1);
    EXPECT_NEAR(page_average_power(h, first.id), 100, 1);

    // The figures lost (a new version, a deleted file): each ride's are worked out again from
    // its own file, and its page reads its own file.
    h.app.reset();
    std::filesystem::remove(location.dir / "ride_analysis.json");
    AppHarness after(reopening(location));
    until_rebuilt(after);
    ASSERT_EQ(after.app->rides()[0].ride_file, second.ride_file);
    const core::RideAnalysis* figures = after.app->analyses().find(second.id);
    ASSERT_TRUE(figures);
    EXPECT_EQ(figures->file, second.ride_file);
    EXPECT_NEAR(figures->metrics.avg_power_w, 300, 1);
    EXPECT_NEAR(page_average_power(after, second.id), 300, 1);
}

TEST(RideLog, ASecondRideOfTheMinuteRecoveredAfterACrashWritesItsOwnFile) {
    ScopedTz utc("UTC0");
    AppHarness before;
    const storage::ConfigLocation location = before.app->config_location();
    connect_devices(before);
    before.frame();
    before.app->start_free_ride();
    ride_at(before, 100, 35);
    before.app->end_workout_ride();
    before.app->start_free_ride();
    ride_at(before, 300, 65);  // checkpoints at 30 s and 60 s of riding
    before.app.reset();        // gone without ending the ride, as after kill -9

    AppHarness after(reopening(location));
    ASSERT_EQ(after.app->rides().size(), 2u);
    const core::RideRecord recovered = after.app->rides()[0];
    EXPECT_EQ(recovered.duration_secs, 60u);
    EXPECT_EQ(recovered.ride_file, "2026-06-15_0900_Free_Ride-2.fit");
    EXPECT_TRUE(std::filesystem::exists(location.dir / "rides" / recovered.ride_file));
    EXPECT_NEAR(page_average_power(after, recovered.id), 300, 1);
}

TEST(RideLog, NothingIsAnnouncedThatWasNotStored) {
    // The history cannot be written (a full disk): the ride is neither sent to Health nor
    // shown to the phone as added; once a start can store it, it is.
    ScopedTz utc("UTC0");
    MemoryHealthStore store;
    SignedForHealth signed_build;
    auto refuse = std::make_shared<bool>(true);
    const auto options = [&](std::optional<storage::ConfigLocation> location) {
        AppHarness::Options o;
        o.environment = [&, refuse, location](app::AppEnvironment& env) {
            if (location) env.config_location = *location;
            env.config_location.hooks.before_replace = [refuse](const std::filesystem::path& t) {
                return !(*refuse && t.filename() == "ride_history.json.tmp");
            };
            env.process.path = signed_build.path();
            env.health_available = [] { return true; };
        };
        return o;
    };
    auto h = std::make_unique<AppHarness>(options(std::nullopt));
    const storage::ConfigLocation location = h->app->config_location();
    h->app->set_health_sync_enabled(true);
    connect_devices(*h);
    h->frame();
    const auto syncs = h->app->companion_syncs();
    h->app->start_free_ride();
    ride_at(*h, 200, 40);
    h->app->end_workout_ride();
    EXPECT_TRUE(h->app->ui().status_message->starts_with("Could not save the ride: "));
    EXPECT_TRUE(store.saved.empty()) << "sent to Health before it was stored";
    EXPECT_EQ(h->app->companion_syncs(), syncs) << "shown to the phone before it was stored";

    h->app.reset();  // the folder stays with the harness
    *refuse = false;
    AppHarness after(options(location));
    ASSERT_EQ(after.app->rides().size(), 1u);
    EXPECT_EQ(store.saved.size(), 1u);
}

TEST(RideLog, TheGhostIsTheRidersOwnFastestWholeRideOfThatRoute) {
    TempDir dir;
    const auto location = storage::ConfigLocation::at(dir / "config");
    app::RideLog log(location, storage::RiderProfile::create("Ann"),
                     [](const core::RideRecord&) { return app::RideAnalyses::RiderFigures{}; });
    const std::string road = "0123456789abcdef", other = "fedcba9876543210";
    const struct {
        const char* rider;
        std::string digest;
        std::vector<float> splits;
    } stored[] = {
        {"p1", road, {10, 20, 30}},  // whole, 30 s to 300 m
        {"p1", road, {9, 18, 28}},   // whole and the fastest of p1's
        {"p1", road, {5, 10}},       // stopped at 200 m: not raced over the whole road
        {"p1", other, {1, 2, 3}},    // another route
        {"p2", road, {5, 10, 15}},   // another rider
    };
    std::uint64_t secs = 100;
    for (const auto& r : stored) {
        app::FinishedRide ride;
        ride.record = stored_ride("Road", secs++);
        ride.record.profile_id = r.rider;
        ride.route_ghost = core::RouteGhost{r.digest, r.splits};
        log.store(std::move(ride), {});
    }
    const struct {
        const char* rider;
        std::string digest;
        double length_m;
        std::vector<float> ghost;
    } cases[] = {
        {"p1", road, 350, {9, 18, 28}}, {"p2", road, 300, {5, 10, 15}}, {"p3", road, 300, {}},
        {"p1", other, 300, {1, 2, 3}},  {"p1", road, 50, {}},  // no 100-m mark to race to
    };
    for (const auto& c : cases) {
        EXPECT_EQ(log.fastest_route_ride(c.rider, c.digest, c.length_m), c.ghost)
            << c.rider << " " << c.digest << " " << c.length_m;
    }
}

}  // namespace
}  // namespace pelmora::testing
