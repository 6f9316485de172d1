// A ride the program never got to end (killed, crashed, the power gone) is found at the next
// start and stored as far as its last checkpoint, once, with its ride file.
#include "support/fit_sdk.hpp"
#include "support/ride_script.hpp"
#include "support/scoped_tz.hpp"

#include "storage/ride_checkpoint.hpp"
#include "storage/ride_history.hpp"

#include <gtest/gtest.h>

namespace pelmora::testing {
namespace {

namespace ev = devices::event;

// The rider holds 200 W at 90 rpm and 140 bpm; the trainer counts 10 m a second.
void ride_seconds(AppHarness& h, int from, int count) {
    for (int k = from; k < from + count; ++k) {
        h.send(ev::HeartRateReading{140});
        h.send(ev::TrainerData{200.0f, 90.0f, 36.0f, 5000.0f + 10.0f * static_cast<float>(k)});
        ride_for(h, 1s);
    }
}

std::vector<std::filesystem::path> ride_files(const storage::ConfigLocation& location) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(location.dir / "rides", ec)) {
        out.push_back(e.path().filename());
    }
    return out;
}

TEST(RideRecovery, AKilledRideIsStoredUpToItsLastCheckpoint) {
    ScopedTz utc("UTC0");
    AppHarness before;
    const storage::ConfigLocation location = before.app->config_location();
    connect_devices(before);
    before.frame();
    before.app->start_free_ride();
    ride_seconds(before, 0, 95);
    ASSERT_TRUE(before.app->session_active());
    before.app.reset();  // gone without ending the ride, as after kill -9

    AppHarness after(reopening(location));
    ASSERT_EQ(after.app->rides().size(), 1u);
    const core::RideRecord& ride = after.app->rides()[0];
    // Checkpoints every 30 s of riding: the last whole one was at 90 s.
    EXPECT_EQ(ride.duration_secs, 90u);
    EXPECT_EQ(ride.avg_power_w, 200);
    EXPECT_EQ(ride.avg_hr_bpm, 140);
    EXPECT_EQ(ride.avg_cadence_rpm, 90);
    EXPECT_NEAR(ride.distance_km, 0.89, 0.011);  // 10 m a second from the first report
    EXPECT_EQ(ride.title, "Free Ride");
    EXPECT_EQ(after.app->ui().status_message,
              "Recovered an unfinished ride from Jun 15, 2026 09:00");
    EXPECT_EQ(after.app->ui().recovered_ride_notice, after.app->ui().status_message);
    EXPECT_EQ(ride_files(location),
              std::vector<std::filesystem::path>{"2026-06-15_0900_Free_Ride.fit"});
    EXPECT_EQ(storage::load_ride_history(location, after.app->config().active_profile()).size(),
              1u);

    // Found once: the next start has nothing to recover.
    after.app.reset();
    EXPECT_FALSE(std::filesystem::exists(storage::ride_checkpoint_path(location)));
    AppHarness third(reopening(location));
    EXPECT_EQ(third.app->rides().size(), 1u);
    EXPECT_NE(third.app->ui().status_message.value_or(""),
              "Recovered an unfinished ride from Jun 15, 2026 09:00");
}

TEST(RideRecovery, APausedRideKeepsEverySecondRiddenBeforeThePause) {
    AppHarness before;
    const storage::ConfigLocation location = before.app->config_location();
    connect_devices(before);
    before.frame();
    before.app->start_free_ride();
    ride_seconds(before, 0, 45);
    before.app->toggle_pause();
    ride_for(before, 10min, 1s);
    before.app.reset();

    AppHarness after(reopening(location));
    ASSERT_EQ(after.app->rides().size(), 1u);
    EXPECT_EQ(after.app->rides()[0].duration_secs, 45u);
}

TEST(RideRecovery, NothingIsRecoveredOfAShortOrAnEndedRide) {
    AppHarness before;
    const storage::ConfigLocation location = before.app->config_location();
    connect_devices(before);
    before.frame();
    // Too short to store, even when it ended by a kill.
    before.app->start_free_ride();
    ride_seconds(before, 0, 29);
    before.app.reset();
    AppHarness short_ride(reopening(location));
    EXPECT_TRUE(short_ride.app->rides().empty());

    // Ended and stored: the checkpoint goes with the end.
    connect_devices(short_ride);
    short_ride.frame();
    short_ride.app->start_free_ride();
    ride_seconds(short_ride, 0, 65);
    short_ride.app->end_workout_ride();
    ASSERT_EQ(short_ride.app->rides().size(), 1u);
    short_ride.app.reset();
    AppHarness ended(reopening(location));
    EXPECT_EQ(ended.app->rides().size(), 1u);
    EXPECT_EQ(ride_files(ended.app->config_location()).size(), 1u);
}

TEST(RideRecovery, ARideStoredJustBeforeTheKillIsNotStoredTwice) {
    AppHarness before;
    const storage::ConfigLocation location = before.app->config_location();
    connect_devices(before);
    before.frame();
    before.app->start_free_ride();
    ride_seconds(before, 0, 40);
    before.app->end_workout_ride();
    ASSERT_EQ(before.app->rides().size(), 1u);
    const core::RideRecord stored = before.app->rides()[0];
    before.app.reset();

    // Killed after the history was saved, before its checkpoint was removed.
    const auto started = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            stored.started_at.instant.time_since_epoch()));
    storage::CheckpointBatch batch;
    batch.record = stored;
    write_file(storage::ride_checkpoint_path(location),
               storage::checkpoint_header_line({stored.id, started, {}}) +
                   storage::checkpoint_batch_lines(batch));

    AppHarness after(reopening(location));
    EXPECT_EQ(after.app->rides().size(), 1u);
    EXPECT_EQ(ride_files(location).size(), 1u);
    after.app.reset();
    EXPECT_FALSE(std::filesystem::exists(storage::ride_checkpoint_path(location)));
}

}  // namespace
}  // namespace pelmora::testing

namespace pelmora::testing {
namespace {

TEST(RideRecovery, ARideThatCouldNotBeStoredKeepsItsCheckpointForTheNextStart) {
    // The history cannot be written (a full disk): the rider is told, and the crash-safety
    // copy stays until a start that can store the ride.
    ScopedTz utc("UTC0");
    auto refuse = std::make_shared<bool>(true);
    AppHarness::Options options;
    options.environment = [refuse](app::AppEnvironment& env) {
        env.config_location.hooks.before_replace = [refuse](const std::filesystem::path& temp) {
            return !(*refuse && temp.filename() == "ride_history.json.tmp");
        };
    };
    AppHarness before(options);
    const storage::ConfigLocation location = before.app->config_location();
    connect_devices(before);
    before.frame();
    before.app->start_free_ride();
    ride_seconds(before, 0, 75);
    before.app->end_workout_ride();
    EXPECT_EQ(before.app->ui().status_message,
              "Could not save the ride: interrupted before replacing " +
                  (location.dir / "ride_history.json").string());
    EXPECT_EQ(before.app->rides().size(), 1u);  // still shown for this run
    before.app.reset();
    ASSERT_TRUE(std::filesystem::exists(storage::ride_checkpoint_path(location)));
    // Its ride file was written; the next start does not write a second one.
    ASSERT_EQ(ride_files(location).size(), 1u);

    *refuse = false;
    AppHarness after(reopening(location));
    ASSERT_EQ(after.app->rides().size(), 1u);
    EXPECT_EQ(after.app->rides()[0].duration_secs,
              75u);  // all of it, not only to the last checkpoint
    EXPECT_EQ(storage::load_ride_history(location, after.app->config().active_profile()).size(),
              1u);
    EXPECT_EQ(ride_files(location).size(), 1u);
    after.app.reset();
    EXPECT_FALSE(std::filesystem::exists(storage::ride_checkpoint_path(location)));
}

}  // namespace
}  // namespace pelmora::testing

namespace pelmora::testing {
namespace {

// 2 km due east along the equator climbing 100 m: 5 % all the way.
constexpr const char* kRecoveredClimbGpx =
    R"(<gpx><trk><name>Col</name><trkseg><trkpt lat="0" lon="0"><ele>0</ele></trkpt>)"
    R"(<trkpt lat="0" lon="0.017986"><ele>100</ele></trkpt></trkseg></trk></gpx>)";

TEST(RideRecovery, AKilledRouteRideKeepsItsPlaceOnTheRoad) {
    ScopedTz utc("UTC0");
    AppHarness before;
    const storage::ConfigLocation location = before.app->config_location();
    load_routes(before, {{"col.gpx", kRecoveredClimbGpx}});
    ASSERT_EQ(before.app->routes().routes.size(), 1u);
    connect_devices(before);
    before.frame();
    before.app->select_route(0);
    before.app->start_route_ride();
    ASSERT_TRUE(before.app->session_active());
    ride_seconds(before, 0, 95);
    const double along_m = before.app->ride()->route_position_m();
    ASSERT_GT(along_m, 200.0);  // 200 W up 5 % is some 4 m/s
    before.app.reset();

    AppHarness after(reopening(location));
    ASSERT_EQ(after.app->rides().size(), 1u);
    const core::RideRecord& ride = after.app->rides()[0];
    EXPECT_EQ(ride.duration_secs, 90u);
    EXPECT_EQ(ride.title, "Col");
    // Up to the checkpoint at 90 s: less than where the ride was at 95 s, by about 5 s of it.
    EXPECT_LT(ride.distance_km * 1000.0, along_m);
    EXPECT_GT(ride.distance_km * 1000.0, along_m - 6 * 4.5);
    const auto files = ride_files(location);
    ASSERT_EQ(files.size(), 1u);
    const auto fit = decode_with_fit_sdk(location.dir / "rides" / files[0]);
    ASSERT_TRUE(fit.is_object() && fit.contains("sessions")) << "no decoder output";
    EXPECT_EQ(fit["errors"], nlohmann::json::array());
    EXPECT_EQ(fit["sessions"][0]["subSport"], "virtualActivity");
    EXPECT_NEAR(fit["sessions"][0]["totalDistance"].get<double>(), ride.distance_km * 1000.0, 0.5);
    const auto& records = fit["records"];
    ASSERT_EQ(records.size(), 90u);
    double last = -1;
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(records[i].contains("positionLong"));
        const double d = records[i]["distance"].get<double>();
        EXPECT_GE(d, last);
        last = d;
        // On the equator a metre east is 1 / 111 194.93 of a degree, 2³¹ / 180 semicircles
        // each; past the first 20 m (where the smoothing sees the road's start) the height is
        // 5 % of the way.
        EXPECT_EQ(records[i]["positionLat"], 0);
        EXPECT_NEAR(records[i]["positionLong"].get<double>(),
                    d / 111194.92664 * 2147483648.0 / 180.0, 3.0);
        if (d > 20) {
            EXPECT_NEAR(records[i]["enhancedAltitude"].get<double>(), 0.05 * d, 0.3);
        }
    }
    EXPECT_NEAR(last, ride.distance_km * 1000.0, 5.0);
}

}  // namespace
}  // namespace pelmora::testing
