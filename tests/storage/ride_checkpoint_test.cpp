// The checkpoint of a ride in progress: what a crash at any moment leaves readable, what a
// damaged file turns into, and the writer that appends it off the main thread.
#include "storage/ride_checkpoint.hpp"
#include "storage/checkpoint_writer.hpp"

#include "support/kept_copies.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <string>

namespace pelmora::storage {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;
using Clock = std::chrono::system_clock;

const Clock::time_point kRideStart = Clock::time_point(1'781'000'000'000ms);  // 2026-06-09

CheckpointHeader header() {
    return {"ride-1", kRideStart, {0, 300, 600}};
}

// `count` samples from riding second `from`, every field set in some of them.
std::vector<core::RideSample> samples(std::uint32_t from, std::uint32_t count) {
    std::vector<core::RideSample> out;
    for (std::uint32_t s = from; s < from + count; ++s) {
        core::RideSample x;
        x.second = s;
        x.at = kRideStart + std::chrono::seconds(s);
        if (s % 3 != 0) x.power_w = static_cast<std::uint16_t>(150 + s);
        if (s % 4 != 0) x.heart_rate_bpm = static_cast<std::uint8_t>(120 + s % 50);
        if (s % 5 != 0) x.cadence_rpm = 88;
        x.speed_mps = 8.25f;
        x.distance_m = 8.25f * static_cast<float>(s) + 0.1f;
        if (s % 2 == 0) x.grade_percent = 2.5f;
        if (s % 7 != 0) x.target_power_w = 200;
        out.push_back(x);
    }
    return out;
}

core::RideRecord record(std::uint64_t secs) {
    core::RideRecord r;
    r.id = "ride-1";
    r.profile_id = "p1";
    r.profile_name = "Zoë";
    r.started_at = core::to_local(kRideStart);  // what the history reader gives back
    r.title = "Sweet Spot";
    r.kind = core::RideKind::Workout;
    r.duration_secs = secs;
    r.distance_km = 0.00825f * static_cast<float>(secs);
    r.avg_power_w = 190;
    r.max_power_w = 320;
    r.avg_hr_bpm = 141;
    r.calories_kcal = static_cast<std::uint32_t>(secs / 5);
    return r;
}

// A file of three checkpoints (a pause in the second), and what each leaves recoverable.
struct ThreeCheckpoints {
    std::string bytes;
    std::vector<std::size_t> ends;  // the file's length after the header and each checkpoint
    std::vector<RecoveredRide> rides;

    // `per_batch` samples in each checkpoint, the pause inside the second.
    explicit ThreeCheckpoints(std::uint32_t per_batch = 30) {
        bytes = checkpoint_header_line(header());
        ends.push_back(bytes.size());
        core::RideTrack track{kRideStart, {}, {}, {0, 300, 600}};
        for (std::uint32_t k = 0; k < 3; ++k) {
            CheckpointBatch batch{
                samples(k * per_batch, per_batch), {}, record(per_batch * (k + 1))};
            if (k == 1) batch.pauses.push_back({kRideStart + 40s, kRideStart + 75s});
            bytes += checkpoint_batch_lines(batch);
            ends.push_back(bytes.size());
            track.samples.insert(track.samples.end(), batch.samples.begin(), batch.samples.end());
            track.pauses.insert(track.pauses.end(), batch.pauses.begin(), batch.pauses.end());
            rides.push_back({batch.record, track});
        }
    }
};

// A skip moves the segments after it to earlier riding seconds; a ride recovered from its
// checkpoint keeps its laps where they were ridden, as of its last whole checkpoint.
TEST(RideCheckpoint, SegmentStartsMovedByASkipAreRecovered) {
    std::string bytes = checkpoint_header_line(header());
    CheckpointBatch first{samples(1, 30), {}, record(30)};
    first.segment_starts = std::vector<std::uint32_t>{0, 30, 330};
    bytes += checkpoint_batch_lines(first);
    CheckpointBatch second{samples(31, 30), {}, record(60)};
    second.segment_starts = std::vector<std::uint32_t>{0, 30, 45};
    bytes += checkpoint_batch_lines(second);

    const auto whole = read_checkpoint(bytes);
    ASSERT_TRUE(whole.ride);
    EXPECT_EQ(whole.ride->track.segment_starts, (std::vector<std::uint32_t>{0, 30, 45}));
    // The second checkpoint cut short before its summary: the first one's starts hold.
    const auto cut = read_checkpoint(std::string_view(bytes).substr(0, bytes.size() - 10));
    ASSERT_TRUE(cut.ride);
    EXPECT_EQ(cut.ride->track.segment_starts, (std::vector<std::uint32_t>{0, 30, 330}));
    // Without a skip, the header's starts.
    const auto none = read_checkpoint(checkpoint_header_line(header()) +
                                      checkpoint_batch_lines({samples(1, 30), {}, record(30)}));
    ASSERT_TRUE(none.ride);
    EXPECT_EQ(none.ride->track.segment_starts, (std::vector<std::uint32_t>{0, 300, 600}));
}

// A route ride's samples carry their places and each checkpoint where the rider stands; a
// cut in the last append keeps the place of the checkpoint before, and a file written before
// routes had places reads as the ride it was.
TEST(RideCheckpoint, ARouteRideKeepsItsPlacesAndWhereItStood) {
    auto placed = [](std::uint32_t from, std::uint32_t count) {
        auto out = samples(from, count);
        for (auto& s : out) {
            const double along = s.distance_m;
            s.place = core::RoutePlaceSample{45.123456789012, 6.0 + along / 78'000.0,
                                             100.0f + 0.05f * static_cast<float>(s.second)};
        }
        return out;
    };
    std::string bytes = checkpoint_header_line({"ride-1", kRideStart, {}});
    CheckpointBatch first{placed(0, 30), {}, record(30)};
    first.route = RouteProgress{247.5, 1, 8.25, 3.5f};
    bytes += checkpoint_batch_lines(first);
    const std::size_t first_end = bytes.size();
    CheckpointBatch second{placed(30, 30), {}, record(60)};
    second.route = RouteProgress{12.25, 2, 7.5, 4.75f};  // into lap 2 of a 483-m loop
    bytes += checkpoint_batch_lines(second);

    const CheckpointContents whole = read_checkpoint(bytes);
    EXPECT_EQ(whole.damage, std::nullopt);
    ASSERT_TRUE(whole.ride);
    EXPECT_EQ(whole.ride->route, second.route);
    EXPECT_TRUE(whole.ride->track.on_route);
    EXPECT_EQ(whole.ride->track.descent_m, 4.75f);
    ASSERT_EQ(whole.ride->track.samples.size(), 60u);
    for (std::size_t i = 0; i < 60; ++i) {
        SCOPED_TRACE(i);
        const auto& expected = i < 30 ? first.samples[i] : second.samples[i - 30];
        auto read_back = whole.ride->track.samples[i];
        ASSERT_TRUE(read_back.place);
        // Kept in the ride file's semicircles: within half of one (2³¹ to 180°), about 5 mm.
        constexpr double kHalfSemicircle = 90.0 / 2147483648.0;
        EXPECT_NEAR(read_back.place->lat_deg, expected.place->lat_deg, kHalfSemicircle);
        EXPECT_NEAR(read_back.place->lon_deg, expected.place->lon_deg, kHalfSemicircle);
        EXPECT_EQ(read_back.place->altitude_m, expected.place->altitude_m);
        read_back.place = expected.place;
        EXPECT_EQ(read_back, expected);  // everything else exact
    }

    for (const std::size_t cut : {bytes.size() - 1, first_end + 5}) {
        const CheckpointContents part = read_checkpoint(std::string_view(bytes).substr(0, cut));
        ASSERT_TRUE(part.ride) << cut;
        EXPECT_EQ(part.ride->route, first.route) << cut;
        EXPECT_EQ(part.ride->track.descent_m, 3.5f) << cut;
        EXPECT_EQ(part.ride->track.samples.size(), 30u) << cut;
    }

    // Samples of nine items and no route line: not a route ride, nothing placed.
    const ThreeCheckpoints older;
    const CheckpointContents read = read_checkpoint(older.bytes);
    ASSERT_TRUE(read.ride);
    EXPECT_EQ(read.ride->route, std::nullopt);
    EXPECT_FALSE(read.ride->track.on_route);
    EXPECT_EQ(read.ride->track, older.rides[2].track);
}

TEST(RideCheckpoint, ReadsBackEverySampleAndTheLastSummary) {
    const ThreeCheckpoints file;
    const CheckpointContents read = read_checkpoint(file.bytes);
    EXPECT_EQ(read.damage, std::nullopt);
    ASSERT_TRUE(read.ride);
    EXPECT_EQ(read.ride->record, file.rides[2].record);
    EXPECT_EQ(read.ride->track, file.rides[2].track);  // floats, nulls and times exact
    EXPECT_EQ(read.ride->track.samples.size(), 90u);
}

TEST(RideCheckpoint, ACutAnywhereInTheLastAppendKeepsTheCheckpointBefore) {
    const ThreeCheckpoints file(4);  // every kind of line, few enough to cut at every byte
    for (std::size_t cut = file.ends[2]; cut < file.ends[3]; ++cut) {
        const CheckpointContents read =
            read_checkpoint(std::string_view(file.bytes).substr(0, cut));
        ASSERT_TRUE(read.ride) << "cut at " << cut;
        EXPECT_EQ(read.ride->record, file.rides[1].record) << "cut at " << cut;
        EXPECT_EQ(read.ride->track, file.rides[1].track) << "cut at " << cut;
        EXPECT_EQ(read.damage, std::nullopt) << "cut at " << cut;
    }
}

TEST(RideCheckpoint, BeforeTheFirstCheckpointThereIsNoRide) {
    const ThreeCheckpoints file;
    for (const std::size_t cut : {file.ends[0], file.ends[1] - 1}) {
        const CheckpointContents read =
            read_checkpoint(std::string_view(file.bytes).substr(0, cut));
        EXPECT_FALSE(read.ride) << cut;
        EXPECT_EQ(read.damage, std::nullopt) << cut;
    }
    // The header is written whole or not at all: a part of it is damage, not a cut.
    EXPECT_TRUE(read_checkpoint(file.bytes.substr(0, 10)).damage);
    EXPECT_FALSE(read_checkpoint("").damage);
}

TEST(RideCheckpoint, ASummaryBeyondItsOwnSamplesIsRefused) {
    struct Case {
        std::uint64_t duration_secs;
        bool recovered;
    };
    // 13 riding seconds sampled (0 to 12).
    for (const Case c : {Case{13, true}, Case{15, true}, Case{16, false}, Case{1500, false}}) {
        const std::string bytes =
            checkpoint_header_line(header()) +
            checkpoint_batch_lines({samples(0, 13), {}, record(c.duration_secs)});
        const CheckpointContents read = read_checkpoint(bytes);
        EXPECT_EQ(read.ride.has_value(), c.recovered) << c.duration_secs;
        EXPECT_EQ(read.damage.has_value(), !c.recovered) << c.duration_secs;
    }
}

TEST(RideCheckpoint, DamageStopsTheReadingAndIsReported) {
    const ThreeCheckpoints file;
    const std::string first = file.bytes.substr(0, file.ends[1]);
    const std::string second = file.bytes.substr(file.ends[1], file.ends[2] - file.ends[1]);
    struct Case {
        const char* what;
        std::string bytes;
        int whole_checkpoints;  // how many of the file's checkpoints are still recovered
    };
    const std::vector<Case> cases = {
        {"garbage line", first + "{not json\n" + second, 1},
        {"invalid UTF-8", first + "{\"sample\":\"\xff\"}\n" + second, 1},
        {"zeros from a power cut", first + std::string(40, '\0') + "\n" + second, 1},
        {"unknown line", first + "{\"lap\":[1]}\n" + second, 1},
        {"two keys", first + "{\"sample\":[],\"pause\":[]}\n" + second, 1},
        {"short sample", first + "{\"sample\":[1,2,3]}\n" + second, 1},
        {"time as text", first + "{\"pause\":[\"a\",2]}\n" + second, 1},
        {"power out of range", first + "{\"sample\":[1,2,70000,null,null,0.0,0.0,null,null]}\n", 1},
        {"place beyond the pole",  // 91° in semicircles
         first + "{\"sample\":[1,2,null,null,null,0.0,0.0,null,null,[1085672289,0,5.0]]}\n", 1},
        {"place in degrees",
         first + "{\"sample\":[1,2,null,null,null,0.0,0.0,null,null,[45.5,6.5,5.0]]}\n", 1},
        {"place of two items",
         first + "{\"sample\":[1,2,null,null,null,0.0,0.0,null,null,[1,2]]}\n", 1},
        {"lap zero",
         first + R"({"route":{"position_m":1.0,"lap":0,"speed_mps":1.0,"descent_m":0.0}})" + "\n",
         1},
        {"negative distance along",
         first + R"({"route":{"position_m":-1.0,"lap":1,"speed_mps":1.0,"descent_m":0.0}})" + "\n",
         1},
        {"another ride's summary", first + R"({"ride":{"id":"other"}})" + "\n" + second, 1},
        {"not a checkpoint", "{\"rides\":[]}\n" + first.substr(file.ends[0]), 0},
        {"unknown version",
         "{\"ride_checkpoint\":9,\"ride_id\":\"x\",\"started_at_ms\":0,"
         "\"segment_starts\":[]}\n",
         0},
    };
    for (const auto& c : cases) {
        const CheckpointContents read = read_checkpoint(c.bytes);
        EXPECT_TRUE(read.damage) << c.what;
        if (c.whole_checkpoints == 0) {
            EXPECT_FALSE(read.ride) << c.what;
        } else {
            ASSERT_TRUE(read.ride) << c.what;
            EXPECT_EQ(read.ride->record, file.rides[0].record) << c.what;
        }
    }
}

TEST(RideCheckpoint, ADamagedFileIsCopiedAsideBeforeAnythingElse) {
    TempDir dir;
    const auto location = ConfigLocation::at(dir.path());
    EXPECT_EQ(read_unfinished_ride(location), std::nullopt);  // no file: nothing to recover

    const ThreeCheckpoints file;
    const std::string damaged = file.bytes.substr(0, file.ends[2]) + "\x01\x02\n";
    testing::write_file(ride_checkpoint_path(location), damaged);
    const auto read = read_unfinished_ride(location);
    ASSERT_TRUE(read);
    ASSERT_TRUE(read->ride);
    EXPECT_EQ(read->ride->record, file.rides[1].record);
    EXPECT_FALSE(read->keep_file);
    const auto copies = testing::kept_copies(ride_checkpoint_path(location));
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(testing::read_file(copies[0]), damaged);

    // A whole file is read as it is, with no copy.
    testing::write_file(ride_checkpoint_path(location), file.bytes);
    EXPECT_EQ(read_unfinished_ride(location)->damage, std::nullopt);
    EXPECT_EQ(testing::kept_copies(ride_checkpoint_path(location)).size(), 1u);
}

TEST(CheckpointWriter, AppendsInOrderAndDiscardsAtTheEnd) {
    TempDir dir;
    const auto path = dir / kRideCheckpointFileName;
    testing::write_file(path, "an older ride's checkpoint\n");
    const ThreeCheckpoints file;
    {
        CheckpointWriter writer(path);
        writer.begin(header());
        for (std::uint32_t k = 0; k < 3; ++k) {
            CheckpointBatch batch{samples(k * 30, 30), {}, record(30 * (k + 1))};
            if (k == 1) batch.pauses.push_back({kRideStart + 40s, kRideStart + 75s});
            writer.append(std::move(batch));
        }
        writer.wait_idle();
        EXPECT_EQ(testing::read_file(path), file.bytes);  // the older file replaced

        writer.discard();
        writer.wait_idle();
        EXPECT_FALSE(std::filesystem::exists(path));

        // A ride that never began writes nothing.
        writer.append({samples(0, 1), {}, record(1)});
        writer.wait_idle();
        EXPECT_FALSE(std::filesystem::exists(path));

        // What is asked just before the writer goes is still done.
        writer.begin(header());
        writer.append({samples(0, 30), {}, record(30)});
    }
    const auto read = read_checkpoint(testing::read_file(path));
    ASSERT_TRUE(read.ride);
    EXPECT_EQ(read.ride->record.duration_secs, 30u);
}

}  // namespace
}  // namespace pelmora::storage
