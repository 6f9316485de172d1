// Our ride files as the FIT SDK's own decoder reads them: a valid file with one record per
// riding second, a lap per workout segment, timer events around pauses, and session totals
// equal to the stored ride.
#include "storage/fit/activity_file.hpp"
#include "storage/fit/fit_writer.hpp"
#include "storage/ride_files.hpp"
#include "support/fit_sdk.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>

namespace pelmora::storage {
namespace {

using namespace std::chrono;
using Json = nlohmann::json;

const sys_seconds kStartUtc = sys_days{2026y / June / 5} + 16h + 30min;  // 18:30 at +02:00

// A workout of three segments (60 s at 150 W, 60 s at 250 W, 30 s at 100 W) ridden at 8 m/s
// and 90 rpm, paused for 30 s after its 70th second; the strap joins after 10 s.
struct Ride {
    // The stored totals, from which the session is checked.
    core::RideRecord record;
    // The samples, segment starts and pauses, from which records, laps and timer events are
    // checked.
    core::RideTrack track;
};

// The totals in the record are written by hand, not worked out from the samples, so a change to
// the loop needs matching changes below it and in the tests' expected numbers.
Ride workout_ride() {
    Ride r;
    r.track.started_at = kStartUtc;
    // Starts count riding seconds, so the pause doesn't move the third segment from 120.
    r.track.segment_starts = {0, 60, 120};
    // Sample k closes the k-th riding second, hence 1 to 150. The first record is therefore
    // stamped 16:30:01, and the last one has the full 150 × 8 = 1200 m.
    for (std::uint32_t k = 1; k <= 150; ++k) {
        core::RideSample s;
        s.second = k;
        // Only the wall clock moves over the pause: sample 70 is at 70 s, sample 71 at 101 s,
        // while the second count runs on without a gap.
        s.at = kStartUtc + seconds(k) + (k > 70 ? 30s : 0s);
        s.power_w = k <= 60 ? 150 : k <= 120 ? 250 : 100;
        if (k > 10) s.heart_rate_bpm = static_cast<std::uint8_t>(k <= 120 ? 140 : 150);
        s.cadence_rpm = 90;
        s.speed_mps = 8.0f;
        s.distance_m = 8.0f * static_cast<float>(k);
        r.track.samples.push_back(s);
    }
    // Pauses are in wall-clock time. This one starts at the stamp of sample 70 and ends one second
    // before that of sample 71.
    r.track.pauses = {{kStartUtc + 70s, kStartUtc + 100s}};
    core::RideRecord& rec = r.record;
    rec.id = "ride-1";
    rec.title = "Sweet Spot 3x10";
    rec.kind = core::RideKind::Workout;
    rec.started_at = core::LocalDateTime{kStartUtc, 2 * 3600};
    rec.duration_secs = 150;
    rec.distance_km = 1.2f;
    rec.avg_power_w = 180;  // (60 × 150 + 60 × 250 + 30 × 100) / 150
    rec.max_power_w = 250;
    rec.avg_hr_bpm = 143;
    rec.max_hr_bpm = 150;
    rec.avg_cadence_rpm = 90;
    // 60 × 150 + 60 × 250 + 30 × 100 = 27000 J.
    rec.energy_kj = 27;
    rec.calories_kcal = 26;
    rec.elevation_m = 0;
    return r;
}

// Encodes the ride without a device list. The file name is fixed, so a second call in the same
// folder reuses the path.
std::filesystem::path write(const testing::TempDir& dir, const Ride& r) {
    const auto path = dir / "ride.fit";
    testing::write_file(path, fit::encode_activity(r.record, r.track));
    return path;
}

TEST(ActivityFile, TheSdkDecodesAWorkoutRide) {
    testing::TempDir dir;
    const Ride r = workout_ride();
    const Json fit = testing::decode_with_fit_sdk(write(dir, r));
    // The checks on size and type are fatal because the JSON is const: indexing a const value with
    // a missing key or position is undefined in nlohmann::json, not null.
    ASSERT_TRUE(fit.is_object()) << "no decoder output";
    EXPECT_TRUE(fit["isFit"].get<bool>());
    EXPECT_TRUE(fit["integrity"].get<bool>());
    EXPECT_EQ(fit["errors"], Json::array());
    EXPECT_EQ(fit["fileType"], "activity");

    // One record per riding second, each on the wall clock.
    ASSERT_EQ(fit["records"].size(), 150u);
    EXPECT_EQ(fit["records"][0]["timestamp"], "2026-06-05T16:30:01.000Z");
    EXPECT_EQ(fit["records"][70]["timestamp"], "2026-06-05T16:31:41.000Z");  // after the pause
    EXPECT_EQ(fit["records"][0]["heartRate"], nullptr);                      // no strap yet
    EXPECT_EQ(fit["records"][149]["distance"], 1200.0);
    EXPECT_EQ(fit["records"][149]["speed"], 8.0);

    // The timer stops over the pause.
    std::vector<std::string> timer;
    for (const Json& e : fit["events"]) timer.push_back(e["eventType"].get<std::string>());
    // The middle pair is the pause; the outer two are the start and the end of the ride.
    EXPECT_EQ(timer, (std::vector<std::string>{"start", "stopAll", "start", "stopAll"}));

    // A lap per segment, with its own numbers.
    ASSERT_EQ(fit["laps"].size(), 3u);
    // The pause falls inside the second segment, yet its lap still lasts 60 s, since timer time
    // leaves pauses out.
    const double lap_secs[] = {60, 60, 30};
    const int lap_power[] = {150, 250, 100};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(fit["laps"][i]["totalTimerTime"], lap_secs[i]) << i;
        EXPECT_EQ(fit["laps"][i]["avgPower"], lap_power[i]) << i;
        // Lap distance is the lap's own, not the running total: 480, 480 and 240 m.
        EXPECT_EQ(fit["laps"][i]["totalDistance"], 8.0 * lap_secs[i]) << i;
    }

    // The session is the stored ride.
    ASSERT_EQ(fit["sessions"].size(), 1u);
    const Json& s = fit["sessions"][0];
    EXPECT_EQ(s["startTime"], "2026-06-05T16:30:00.000Z");
    EXPECT_EQ(s["totalTimerTime"], 150.0);
    EXPECT_EQ(s["totalElapsedTime"], 180.0);  // the pause included
    EXPECT_EQ(s["totalDistance"], 1200.0);
    EXPECT_EQ(s["totalCalories"], 26);
    EXPECT_EQ(s["avgPower"], 180);
    EXPECT_EQ(s["maxPower"], 250);
    EXPECT_EQ(s["avgHeartRate"], 143);
    EXPECT_EQ(s["maxHeartRate"], 150);
    EXPECT_EQ(s["avgCadence"], 90);
    // FIT counts work in joules, so the record's 27 kJ are 27000.
    EXPECT_EQ(s["totalWork"], 27000);
    EXPECT_EQ(s["sport"], "cycling");
    EXPECT_EQ(s["subSport"], "indoorCycling");
    EXPECT_EQ(s["numLaps"], 3);
    ASSERT_EQ(fit["activities"].size(), 1u);
    EXPECT_EQ(fit["activities"][0]["numSessions"], 1);
}

// Each device that gave readings is named by a device_info, the one that gave the power first.
TEST(ActivityFile, EachDeviceHasItsDeviceInfo) {
    testing::TempDir dir;
    const Ride r = workout_ride();
    // A name of its own, because write() puts ride.fit in the same folder at the end of this test.
    const auto path = dir / "devices.fit";
    using core::DeviceRole;
    testing::write_file(path,
                        fit::encode_activity(r.record, r.track,
                                             {{DeviceRole::PowerMeter, "Crank Meter", 150, 140},
                                              {DeviceRole::Trainer, "Kickr", 150, 10},
                                              {DeviceRole::HeartRate, "Strap", 140, 0}}));
    const Json fit = testing::decode_with_fit_sdk(path);
    ASSERT_TRUE(fit.is_object()) << "no decoder output";
    EXPECT_TRUE(fit["integrity"].get<bool>());
    EXPECT_EQ(fit["errors"], Json::array());
    ASSERT_EQ(fit["devices"].size(), 3u) << fit["devices"].dump();
    // FIT keeps device index 0 for the creator of the file, so the listed devices start at 1. They
    // come out in the order given here.
    EXPECT_EQ(fit["devices"][0]["deviceIndex"], 1);
    EXPECT_EQ(fit["devices"][0]["sourceType"], "bluetoothLowEnergy");
    EXPECT_EQ(fit["devices"][0]["bleDeviceType"], "bikePower");
    EXPECT_EQ(fit["devices"][1]["bleDeviceType"], "bikeTrainer");
    EXPECT_EQ(fit["devices"][2]["bleDeviceType"], "heartRate");
    // Without devices the file has none, as before.
    EXPECT_EQ(testing::decode_with_fit_sdk(write(dir, r))["devices"], Json::array());
}

TEST(ActivityFile, AFreeRideWithoutHeartRateHasOneLapEqualToTheSession) {
    testing::TempDir dir;
    Ride r = workout_ride();
    // With no segment starts the whole ride must become a single lap.
    r.track.segment_starts.clear();
    r.track.pauses.clear();
    // The samples after second 70 still carry the 30 s of the pause. They are stamped anew, or the
    // last record would lie at 180 s while the session is expected to end at 150 s.
    for (auto& s : r.track.samples) {
        s.heart_rate_bpm.reset();
        s.at = kStartUtc + seconds(s.second);
    }
    r.record.kind = core::RideKind::FreeRide;
    // In the record 0 stands for no heart rate; the encoder has to leave the field out, as a
    // written 0 would be read as a real value.
    r.record.avg_hr_bpm = r.record.max_hr_bpm = 0;
    const Json fit = testing::decode_with_fit_sdk(write(dir, r));
    ASSERT_TRUE(fit.is_object());
    EXPECT_TRUE(fit["integrity"].get<bool>());
    ASSERT_EQ(fit["laps"].size(), 1u);
    EXPECT_EQ(fit["laps"][0]["totalTimerTime"], 150.0);
    EXPECT_EQ(fit["laps"][0]["avgPower"], 180);
    EXPECT_EQ(fit["sessions"][0]["avgHeartRate"], nullptr);  // no strap: no value, not 0
    EXPECT_EQ(fit["sessions"][0]["totalElapsedTime"], 150.0);
}

TEST(FitWriter, HeaderAndCrcProtectTheFile) {
    const Ride r = workout_ride();
    const std::string bytes = fit::encode_activity(r.record, r.track);
    // A 14-byte header and the 2-byte CRC at the end make 16 bytes, so anything with content is
    // longer.
    ASSERT_GT(bytes.size(), 16u);
    EXPECT_EQ(bytes.substr(8, 4), ".FIT");
    // The CRC of a whole FIT file, its own CRC included, is 0.
    EXPECT_EQ(fit::crc16(bytes), 0);
    // The header's last two bytes are a CRC over its first 12, so running the CRC over all 14
    // gives 0 as well.
    EXPECT_EQ(fit::crc16(std::string_view(bytes).substr(0, 14)), 0);
    std::string damaged = bytes;
    // Flips a single bit beyond the header. A CRC-16 detects every one-bit error, so the result
    // can't be 0 here.
    damaged[40] = static_cast<char>(damaged[40] ^ 0x10);
    EXPECT_NE(fit::crc16(damaged), 0);
}

TEST(RideFiles, TitlesBecomeSafeFileNames) {
    // A run of other characters becomes one underscore, and none is left at either end: the two
    // bytes of "ë" and the apostrophe after it give a single one in "Zo_s_ride". A title with
    // nothing left becomes "Ride", and the result is cut at 60 characters.
    const std::pair<std::string, std::string> cases[] = {
        {"Sweet Spot 3x10", "Sweet_Spot_3x10"},
        {"a/b\\c", "a_b_c"},
        {"../../etc/passwd", "etc_passwd"},
        {"...", "Ride"},
        {"", "Ride"},
        {"\xf0\x9f\x9a\xb4 Morning", "Morning"},
        {"Zo\xc3\xab's ride", "Zo_s_ride"},
        {"x" + std::string(299, 'y'), "x" + std::string(59, 'y')},
    };
    for (const auto& [title, expected] : cases)
        EXPECT_EQ(ride_file_title(title), expected) << title;

    core::RideRecord ride;
    ride.title = "Sweet Spot 3x10";
    ride.started_at = core::LocalDateTime{kStartUtc, 2 * 3600};  // 18:30 on the rider's clock
    EXPECT_EQ(ride_file_name(ride), "2026-06-05_1830_Sweet_Spot_3x10.fit");
}

TEST(RideFiles, SavingNeverReplacesAFile) {
    testing::TempDir home;
    ConfigLocation location;
    // Both folders are inside the temporary home, so the test doesn't touch the user's own rides.
    location.dir = home / "Torvel";
    location.legacy_dir = home / ".pelmora";
    const Ride r = workout_ride();
    const auto folder = rides_folder(location);
    // Made by hand because a file with the name this ride would get has to be there before the
    // first save.
    std::filesystem::create_directories(folder);
    testing::write_file(folder / "2026-06-05_1830_Sweet_Spot_3x10.fit", "someone else's");

    const auto first = save_ride_file(location, r.record, r.track);
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(first->filename(), "2026-06-05_1830_Sweet_Spot_3x10-2.fit");
    // Saving the same ride again isn't treated as a duplicate: it takes the next free number,
    // after the plain name and "-2".
    const auto second = save_ride_file(location, r.record, r.track);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->filename(), "2026-06-05_1830_Sweet_Spot_3x10-3.fit");
    EXPECT_EQ(testing::read_file(folder / "2026-06-05_1830_Sweet_Spot_3x10.fit"), "someone else's");
    // The encoder must give the same bytes for the same ride, or this comparison with a second
    // encoding would fail.
    EXPECT_EQ(testing::read_file(*first), fit::encode_activity(r.record, r.track));
    // No temporary file is left behind.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++files;
    // The file that was there first plus the two saved ones; a leftover temporary file would be a
    // fourth.
    EXPECT_EQ(files, 3u);
}

}  // namespace
}  // namespace pelmora::storage
