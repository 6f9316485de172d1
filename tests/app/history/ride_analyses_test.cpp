// The stored rides' figures: worked out when a ride is stored, and worked out again from the
// ride files when ride_analysis.json is lost.
#include "support/eventually.hpp"
#include "support/ride_script.hpp"

#include "support/scoped_tz.hpp"

#include "storage/ride_analysis_file.hpp"
#include "storage/ride_files.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace pelmora::testing {
namespace {

namespace ev = devices::event;

TEST(RideAnalyses, AStoredRidesFiguresAndTheirRebuildFromItsFile) {
    AppHarness before;
    set_up_rider(before, 250, {});
    before.app->save_config();  // the next start's rider has FTP 250 too
    connect_devices(before);
    before.frame();
    before.app->start_free_ride();
    // Five minutes at 200 W, then five at 300 W: NP, and with it TSS, on paper.
    ride_for(before, 300s, 250ms, {ev::TrainerData{200.0f, 90.0f, 30.0f, 0.0f}, 140});
    ride_for(before, 300s, 250ms, {ev::TrainerData{300.0f, 90.0f, 34.0f, 0.0f}, 150});
    before.app->end_workout_ride();
    ASSERT_EQ(before.app->rides().size(), 1u);
    const std::string id = before.app->rides()[0].id;
    const core::RideAnalysis* stored = before.app->analyses().find(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->metrics.riding_secs, 600u);
    EXPECT_NEAR(stored->metrics.avg_power_w, 250.0f, 0.5f);
    ASSERT_TRUE(stored->metrics.training_stress);
    // NP ≈ 262 W (the steps' 30-s averages), IF 1.05, TSS ≈ 600 × 262 × 1.05 / 9000 ≈ 18.3.
    EXPECT_NEAR(stored->metrics.normalized_power_w, 262.0f, 2.0f);
    EXPECT_NEAR(*stored->metrics.training_stress, 18.3f, 0.4f);
    EXPECT_EQ(stored->file, before.app->last_ride_file()->filename().string());
    const float stress = *stored->metrics.training_stress;
    const auto curve = stored->power_curve;
    const storage::ConfigLocation location = before.app->config_location();
    before.app.reset();

    // The figures file is lost: the next start works them out again from the ride file.
    std::filesystem::remove(location.dir / storage::kRideAnalysisFileName);
    AppHarness::Options reopen;
    reopen.environment = [location](app::AppEnvironment& env) { env.config_location = location; };
    AppHarness after(reopen);
    EXPECT_TRUE(after.app->analyses().rebuilding());
    ASSERT_TRUE(eventually([&] {
        after.frame();
        return !after.app->analyses().rebuilding();
    }));
    const core::RideAnalysis* rebuilt = after.app->analyses().find(id);
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(rebuilt->metrics.riding_secs, 600u);
    ASSERT_TRUE(rebuilt->metrics.training_stress);
    EXPECT_NEAR(*rebuilt->metrics.training_stress, stress, 0.05f);
    EXPECT_EQ(rebuilt->power_curve, curve);
    EXPECT_FALSE(storage::load_ride_analyses(location).needs_rebuild);
}

// Rides of `watts` for `secs` riding seconds each, one after the other, all stored.
void store_rides_at(AppHarness& h, const std::vector<float>& watts, int secs) {
    for (const float w : watts) {
        h.app->start_free_ride();
        ride_for(h, std::chrono::seconds(secs), 250ms,
                 {ev::TrainerData{w, 90.0f, 30.0f, 0.0f}, std::nullopt});
        h.app->end_workout_ride();
    }
}

// Frames until the figures rebuilt from the ride files have arrived.
bool figures_rebuilt(AppHarness& h) {
    return eventually([&] {
        h.frame();
        return !h.app->analyses().rebuilding();
    });
}

// Each ride of the history has figures, and they are its own: the average power it was
// ridden at (the rides' titles and minutes are shared, so a mixed-up file would show).
void expect_own_figures(AppHarness& h, const std::map<std::string, float>& watts_by_ride) {
    for (const auto& [id, watts] : watts_by_ride) {
        const core::RideAnalysis* figures = h.app->analyses().find(id);
        ASSERT_TRUE(figures) << "no figures for the ride of " << watts << " W";
        EXPECT_NEAR(figures->metrics.avg_power_w, watts, 1.0f);
    }
}

enum class LostFigures { Missing, Unreadable };

struct RebuildCase {
    const char* what;
    LostFigures lost;
    // The start that rebuilds is closed before the rebuilt figures reach it.
    bool closed_before_rebuilt;
};

TEST(RideAnalyses, ARideStoredWhileTheFiguresAreRebuiltLosesNoneOfTheOthers) {
    const RebuildCase cases[] = {
        {"file missing, closed before the rebuild arrived", LostFigures::Missing, true},
        {"file unreadable, closed before the rebuild arrived", LostFigures::Unreadable, true},
        {"file missing, the rebuild arrived", LostFigures::Missing, false},
    };
    for (const RebuildCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedTz utc("UTC0");
        AppHarness before;
        const storage::ConfigLocation location = before.app->config_location();
        connect_devices(before);
        before.frame();
        store_rides_at(before, {120.0f, 160.0f, 200.0f}, 35);
        // A fourth ride the program never ended (checkpoints at 30 s and 60 s of riding).
        before.app->start_free_ride();
        ride_for(before, 65s, 250ms, {ev::TrainerData{240.0f, 90.0f, 30.0f, 0.0f}, std::nullopt});
        std::map<std::string, float> watts_by_ride;
        for (std::size_t i = 0; i < 3; ++i) {
            watts_by_ride[before.app->rides()[i].id] = 200.0f - 40.0f * static_cast<float>(i);
        }
        before.app.reset();

        const auto figures_file = location.dir / storage::kRideAnalysisFileName;
        if (c.lost == LostFigures::Missing) {
            std::filesystem::remove(figures_file);
        } else {
            std::ofstream(figures_file, std::ios::trunc) << "{\"version\": 1, \"rides\": ";
        }
        {
            // The crashed ride is recovered and stored while the other three are rebuilt.
            AppHarness rebuilding(reopening(location));
            ASSERT_EQ(rebuilding.app->rides().size(), 4u);
            watts_by_ride[rebuilding.app->rides()[0].id] = 240.0f;
            EXPECT_TRUE(rebuilding.app->analyses().rebuilding());
            if (!c.closed_before_rebuilt) {
                ASSERT_TRUE(figures_rebuilt(rebuilding));
                expect_own_figures(rebuilding, watts_by_ride);
            }
        }

        AppHarness after(reopening(location));
        ASSERT_TRUE(figures_rebuilt(after));
        expect_own_figures(after, watts_by_ride);
        EXPECT_EQ(storage::load_ride_analyses(location).rides.size(), 4u);
    }
}

TEST(RideAnalyses, AStartRebuildsTheFiguresAReadableFileLacks) {
    ScopedTz utc("UTC0");
    AppHarness before;
    const storage::ConfigLocation location = before.app->config_location();
    connect_devices(before);
    before.frame();
    store_rides_at(before, {110.0f, 150.0f, 190.0f}, 35);
    ASSERT_EQ(before.app->rides().size(), 3u);
    const core::RideRecord newest = before.app->rides()[0];
    const core::RideRecord middle = before.app->rides()[1];
    const core::RideRecord oldest = before.app->rides()[2];
    before.app.reset();

    // The file reads well but lacks two rides' figures; one of the two has lost its file too.
    storage::RideAnalyses kept = storage::load_ride_analyses(location).rides;
    ASSERT_EQ(kept.size(), 3u);
    kept.erase(middle.id);
    kept.erase(oldest.id);
    ASSERT_FALSE(storage::save_ride_analyses(location, kept));
    std::filesystem::remove(storage::rides_folder(location) / oldest.ride_file);

    AppHarness after(reopening(location));
    EXPECT_TRUE(after.app->analyses().rebuilding());
    ASSERT_TRUE(figures_rebuilt(after));
    expect_own_figures(after, {{newest.id, 190.0f}, {middle.id, 150.0f}});
    EXPECT_FALSE(after.app->analyses().find(oldest.id)) << "figures without a ride file";
    after.app.reset();

    // Nothing left that a ride file could give: the next start rebuilds nothing.
    AppHarness again(reopening(location));
    EXPECT_FALSE(again.app->analyses().rebuilding());
    expect_own_figures(again, {{newest.id, 190.0f}, {middle.id, 150.0f}});
}

}  // namespace
}  // namespace pelmora::testing
