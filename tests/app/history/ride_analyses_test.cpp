// The stored rides' figures: worked out when a ride is stored, and worked out again from the
// ride files when ride_analysis.json is lost.
#include "support/eventually.hpp"
#include "support/ride_script.hpp"

#include "storage/ride_analysis_file.hpp"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace pelmora::testing
