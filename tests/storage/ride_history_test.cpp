/*
 * Saves ride records to a JSON file and loads them back, checking the returned records, the exact
 * bytes on disk and the copies kept beside the file. Loading gives rides without an owner to the
 * active rider and rewrites the file; saving replaces the file with the list it is handed. When a
 * file, or some ride in it, can't be read, its bytes must exist in a kept copy before anything
 * overwrites them, and a save is refused until that copy can be made. Much of the code breaks one
 * step of that order (copy, write, rename) and checks which bytes remain. The tests share a
 * fixture with a fresh folder, a fixed time zone and one active rider.
 */
#include "storage/ride_history.hpp"
#include "core/rfc3339.hpp"
#include "support/at_local.hpp"
#include "support/kept_copies.hpp"
#include "support/log_capture.hpp"
#include "support/read_only_dir.hpp"
#include "support/ride_record_text.hpp"
#include "support/scoped_tz.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace pelmora::storage {
namespace {

namespace fs = std::filesystem;
using core::RideKind;
using core::RideRecord;
using pelmora::testing::at_local;
using pelmora::testing::block_kept_copy_names;
using pelmora::testing::kept_copies;
using pelmora::testing::LogCapture;
using pelmora::testing::read_file;
using pelmora::testing::ride_record_text;
using pelmora::testing::TempDir;
using pelmora::testing::unblock_kept_copy_names;
using pelmora::testing::write_file;
using testing::ScopedTz;
using namespace std::chrono;

// Two rides, byte for byte: newest first, a fraction only where there is one, Z for UTC.
constexpr std::string_view kTwoRidesFile = R"([
  {
    "id": "aaaaaaaa-0000-4000-8000-000000000002",
    "profile_id": "p1",
    "profile_name": "Anna",
    "profile_avatar_id": 3,
    "started_at": "2025-03-14T10:00:00.250+03:00",
    "title": "Sweet Spot",
    "kind": "Workout",
    "duration_secs": 3600,
    "distance_km": 30.1,
    "elevation_m": 0.0,
    "avg_power_w": 231,
    "max_power_w": 402,
    "avg_hr_bpm": 148,
    "max_hr_bpm": 171,
    "avg_cadence_rpm": 88,
    "calories_kcal": 798,
    "energy_kj": 831
  },
  {
    "id": "aaaaaaaa-0000-4000-8000-000000000001",
    "profile_id": "p1",
    "profile_name": "Anna",
    "profile_avatar_id": 3,
    "started_at": "2025-03-13T18:30:00Z",
    "title": "Free Ride",
    "kind": "FreeRide",
    "duration_secs": 45,
    "distance_km": 0.25,
    "elevation_m": 12.5,
    "avg_power_w": 150,
    "max_power_w": 160,
    "avg_hr_bpm": 0,
    "max_hr_bpm": 0,
    "avg_cadence_rpm": 0,
    "calories_kcal": 6,
    "energy_kj": 7
  }
])";

// The same rides as kTwoRidesFile, in the same order, so a save of these must give that text and a
// load of that text these moments. Change one and the other must follow.
std::vector<RideRecord> two_rides() {
    // The values go in by position, so a field added or moved in RideRecord shifts those after it.
    // The start is local wall time plus offset: 10h + 250ms at 3h is written as
    // 10:00:00.250+03:00.
    RideRecord workout{"aaaaaaaa-0000-4000-8000-000000000002",
                       "p1",
                       "Anna",
                       3,
                       at_local(sys_days{2025y / 3 / 14}, 10h + 250ms, 3h),
                       "Sweet Spot",
                       RideKind::Workout,
                       3600,
                       30.1f,
                       0.0f,
                       231,
                       402,
                       148,
                       171,
                       88,
                       798,
                       831,
                       ""};
    // A zero offset is what the file writes as Z.
    RideRecord free{"aaaaaaaa-0000-4000-8000-000000000001",
                    "p1",
                    "Anna",
                    3,
                    at_local(sys_days{2025y / 3 / 13}, 18h + 30min, 0s),
                    "Free Ride",
                    RideKind::FreeRide,
                    45,
                    0.25f,
                    12.5f,
                    150,
                    160,
                    0,
                    0,
                    0,
                    6,
                    7,
                    ""};
    return {workout, free};
}

// Members are built in declaration order: root has to come before location and file, which are
// made from its path.
class RideHistoryTest : public ::testing::Test {
  protected:
    // POSIX zone strings count westward, so UTC-3 is three hours ahead of UTC, the +03:00 the
    // tests expect.
    ScopedTz tz{"UTC-3"};
    TempDir root;
    ConfigLocation location = ConfigLocation::at(root / "Torvel");
    fs::path file = root / "Torvel" / "ride_history.json";
    // The generated id is replaced by a fixed one the tests can compare. Avatar 6 differs from the
    // 3 and 0 found in loaded rides, so an avatar copied from this rider would show.
    RiderProfile active = [] {
        RiderProfile p = RiderProfile::create("Bea");
        p.id = "active";
        p.avatar_id = 6;
        return p;
    }();
};

// Fixes key order, indentation, number format and the absence of a final newline.
TEST_F(RideHistoryTest, SavedHistoryBytes) {
    save_ride_history(location, two_rides());
    EXPECT_EQ(read_file(file), kTwoRidesFile);
}

TEST_F(RideHistoryTest, LoadReadsItBackInLocalTime) {
    write_file(file, kTwoRidesFile);
    const auto rides = load_ride_history(location, active);
    ASSERT_EQ(rides.size(), 2u);
    // Comparable as a whole because this ride was written at +03:00, the offset of the test's
    // zone; the other was written in UTC and is compared by instant.
    EXPECT_EQ(rides[0], two_rides()[0]);
    // The UTC start comes back at this machine's offset: the same moment, +03:00.
    EXPECT_EQ(rides[1].started_at.instant, two_rides()[1].started_at.instant);
    // 18:30 UTC plus three hours is 21:30 on the same day.
    EXPECT_EQ(core::format_rfc3339(rides[1].started_at), "2025-03-13T21:30:00+03:00");
    EXPECT_EQ(read_file(file), kTwoRidesFile);  // nothing to assign: not rewritten
}

TEST_F(RideHistoryTest, EmptyHistoryIsWrittenAsBrackets) {
    save_ride_history(location, {});
    EXPECT_EQ(read_file(file), "[]");
    EXPECT_TRUE(load_ride_history(location, active).empty());
}

TEST_F(RideHistoryTest, UnownedRidesGoToTheActiveRiderAndTheFileIsRewrittenOnce) {
    // The second argument is raw JSON text placed inside the record, hence its trailing comma; r1
    // gets no owner and r2 belongs to p1.
    const std::string original =
        "[" + ride_record_text("r1", "") + ", " +
        ride_record_text("r2", R"("profile_id": "p1", "profile_name": "Anna", )") + "]";
    write_file(file, original);
    auto rides = load_ride_history(location, active);
    ASSERT_EQ(rides.size(), 2u);
    EXPECT_EQ(rides[0].profile_id, "active");
    EXPECT_EQ(rides[0].profile_name, "Bea");
    // Only the id and name are filled in: the active rider's avatar 6 is not carried over.
    EXPECT_EQ(rides[0].profile_avatar_id, 0);  // left as it was
    EXPECT_EQ(rides[1].profile_id, "p1");
    const std::string rewritten = read_file(file);
    EXPECT_NE(rewritten, original);
    EXPECT_NE(rewritten.find("\"profile_id\": \"active\",\n    \"profile_name\": \"Bea\""),
              std::string::npos);

    // The second start finds everything owned and leaves the file alone.
    const auto mtime = fs::last_write_time(file);
    // A rewrite with identical content would pass the byte comparison, so the modification time is
    // compared as well.
    EXPECT_EQ(load_ride_history(location, active), rides);
    EXPECT_EQ(read_file(file), rewritten);
    EXPECT_EQ(fs::last_write_time(file), mtime);
    // A missing owner is not damage: the rewrite loses nothing, so no copy is made.
    EXPECT_TRUE(kept_copies(file).empty());
}

// Neither save nor load trims; add_newest_ride does. The 250 rides 249 to 0 become 251 with
// ride-250 in front, and the first 200 of them end at ride-51.
TEST_F(RideHistoryTest, ALongFileLoadsWholeAndTheNextRideCutsItTo200) {
    std::vector<RideRecord> rides;
    for (int i = 0; i < 250; ++i) {
        RideRecord r = two_rides()[1];
        r.id = "ride-" + std::to_string(249 - i);  // newest first
        rides.push_back(r);
    }
    save_ride_history(location, rides);
    auto loaded = load_ride_history(location, active);
    ASSERT_EQ(loaded.size(), 250u);

    RideRecord newest = two_rides()[0];
    newest.id = "ride-250";
    add_newest_ride(loaded, newest);
    save_ride_history(location, loaded);
    const auto after = load_ride_history(location, active);
    ASSERT_EQ(after.size(), 200u);
    EXPECT_EQ(after.front().id, "ride-250");
    EXPECT_EQ(after.back().id, "ride-51");
}

TEST_F(RideHistoryTest, The201stRidePushesOutTheOldest) {
    std::vector<RideRecord> rides;
    for (int i = 0; i < 200; ++i) {
        RideRecord r = two_rides()[1];
        // Ids run from ride-200 at the front to ride-1 at the back, the one to be dropped.
        r.id = "ride-" + std::to_string(200 - i);
        rides.push_back(r);
    }
    RideRecord newest = two_rides()[0];
    newest.id = "ride-201";
    add_newest_ride(rides, newest);
    ASSERT_EQ(rides.size(), 200u);
    EXPECT_EQ(rides.front().id, "ride-201");
    EXPECT_EQ(rides.back().id, "ride-2");  // ride-1 is gone
}

TEST_F(RideHistoryTest, UnusableFilesGiveAnEmptyHistoryAndKeepTheRidersBytes) {
    struct Case {
        const char* name;
        std::string text;
    };
    // The first text stops inside the first record. A file of no bytes counts as unusable too,
    // unlike the valid empty list "[]". In the UTF-8 case, c3 opens a two-byte character that 28
    // cannot finish.
    const std::vector<Case> cases = {
        {"truncated", std::string(kTwoRidesFile.substr(0, 300))},
        {"object", "{}"},
        {"empty", ""},
        {"wrong top-level type", "\"rides\""},
        {"invalid UTF-8", "[\"\xc3\x28\"]"},
        {"trailing text", "[] []"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's copy as well, so the count of one below belongs to this
        // case.
        fs::remove_all(root / "Torvel");
        write_file(file, c.text);
        LogCapture log;
        EXPECT_TRUE(load_ride_history(location, active).empty());
        // Loading does not repair or empty the file: it stays in place until a save replaces it.
        EXPECT_EQ(read_file(file), c.text);
        const auto copies = kept_copies(file);
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(read_file(copies[0]), c.text);
        EXPECT_TRUE(
            log.contains("Kept a copy of the unusable ride history at " + copies[0].string()));

        // The next ride replaces the file; the copy still holds the old bytes.
        save_ride_history(location, two_rides());
        EXPECT_EQ(read_file(copies[0]), c.text);
    }
}

TEST_F(RideHistoryTest, RecordsThatCannotBeReadAreSkippedNotTheWholeHistory) {
    // Two elements are unreadable, an object with nothing but an id and a bare number. good-2 has
    // no owner, so this load also rewrites the file, which would lose those two if the copy were
    // not made first.
    const std::string text = "[" + ride_record_text("good-1", R"("profile_id": "p1", )") + ", " +
                             R"({"id": "no-energy"}, 42, )" + ride_record_text("good-2", "") + "]";
    write_file(file, text);
    LogCapture log;
    const auto rides = load_ride_history(location, active);
    ASSERT_EQ(rides.size(), 2u);
    EXPECT_EQ(rides[0].id, "good-1");
    EXPECT_EQ(rides[1].id, "good-2");
    EXPECT_EQ(rides[1].profile_id, "active");
    EXPECT_TRUE(log.contains("Skipped 2 unreadable rides in " + file.string()));
    const auto copies = kept_copies(file);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(read_file(copies[0]), text);                  // the skipped rides survive in the copy
    EXPECT_EQ(load_ride_history(location, active), rides);  // the rewrite kept the good ones
}

TEST_F(RideHistoryTest, AnUnusableFileIsKeptOnceAcrossStarts) {
    write_file(file, "{}");
    // The file stays unusable at each start, and a new copy every time would pile up.
    for (int start = 0; start < 3; ++start)
        EXPECT_TRUE(load_ride_history(location, active).empty());
    EXPECT_EQ(kept_copies(file).size(), 1u);
}

TEST_F(RideHistoryTest, AReadOnlyFolderKeepsTheOldFileAndItsUnreadableRides) {
    const std::string text = "[" + ride_record_text("unowned", "") + R"(, {"id": "broken"}])";
    write_file(file, text);
    // Declared after the fixture's folder and destroyed before it, so the folder is released
    // before its own cleanup.
    const ReadOnlyDir read_only(root / "Torvel");
    if (!read_only.active()) GTEST_SKIP() << "no way to make a folder read-only here";
    LogCapture log;
    // The owner is assigned in memory even though neither the copy nor the rewrite can reach the
    // disk.
    const auto rides = load_ride_history(location, active);
    ASSERT_EQ(rides.size(), 1u);
    EXPECT_EQ(rides[0].profile_id, "active");
    EXPECT_TRUE(log.contains("Could not keep a copy of the ride history at " + file.string()));
    // A value returned from save_ride_history means failure; success gives nullopt.
    EXPECT_TRUE(save_ride_history(location, two_rides()));  // refused: the file has no copy yet
    EXPECT_EQ(read_file(file), text);
}

// A copy can fail while the folder still takes new files; then the next ride's save must wait
// rather than replace the rider's file (and with it the rides that could not be read).
TEST_F(RideHistoryTest, ASaveWaitsUntilTheUnusableFileHasACopy) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t loaded;
    };
    // The second case has an owner on its readable ride, so only the unreadable one calls for a
    // copy; the third also wants the rewrite for the owner, which must be held back too.
    const std::vector<Case> cases = {
        {"not a list", "{}", 0},
        {"one ride unreadable",
         "[" + ride_record_text("owned", R"("profile_id": "p1", )") + R"(, {"id": "broken"}])", 1},
        {"unowned and unreadable rides",
         "[" + ride_record_text("unowned", "") + R"(, {"id": "broken"}])", 1},
    };
    // A fixed clock makes the copy's name predictable. The stamp is in UTC, 07:00, not the zone's
    // 10:00.
    location.hooks.now = [] { return sys_days{2025y / 3 / 14} + 7h; };
    const std::string stamp = "20250314T070000Z";
    const fs::path copy = root / "Torvel" / ("ride_history.json.unreadable-" + stamp);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root / "Torvel");
        write_file(file, c.text);
        // Has to come before the load, which would otherwise make its copy at once. The folder
        // itself stays writable, so a save that skipped the check would succeed in overwriting the
        // file.
        block_kept_copy_names(file, stamp);
        LogCapture log;
        auto rides = load_ride_history(location, active);
        EXPECT_EQ(rides.size(), c.loaded);
        EXPECT_TRUE(log.contains("Could not keep a copy of the ride history at " + file.string()));

        add_newest_ride(rides, two_rides()[0]);
        // Tried twice, since a refusal must not count as having dealt with the file.
        for (int save = 0; save < 2; ++save) {
            save_ride_history(location, rides);
            EXPECT_EQ(read_file(file), c.text);
        }
        EXPECT_TRUE(log.has(logging::Level::warn, "pelmora::storage::ride_history",
                            "Not saving ride history to " + file.string() +
                                ": could not keep a copy of the unusable file there: too many "
                                "kept copies"));

        // Once a copy can be made, the next save makes it first and then writes.
        unblock_kept_copy_names(file, stamp);
        save_ride_history(location, rides);
        EXPECT_EQ(read_file(copy), c.text);
        // After the save every ride is readable and owned, so this load needs no further copy and
        // the count stays at one.
        EXPECT_EQ(load_ride_history(location, active), rides);
        EXPECT_EQ(kept_copies(file).size(), 1u);
    }
}

// The usual way a copy fails: the folder takes no new files at start, and is writable again
// by the end of the ride.
TEST_F(RideHistoryTest, AnUnusableFileLeftWithoutACopyIsKeptBeforeTheNextSave) {
    const std::string text = "[" + ride_record_text("unowned", "") + R"(, {"id": "broken"}])";
    write_file(file, text);
    // Outlives the inner block, whose end makes the folder writable again while the loaded rides
    // wait to be saved.
    std::vector<RideRecord> rides;
    {
        const ReadOnlyDir read_only(root / "Torvel");
        if (!read_only.active()) GTEST_SKIP() << "no way to make a folder read-only here";
        rides = load_ride_history(location, active);
    }
    ASSERT_EQ(rides.size(), 1u);
    add_newest_ride(rides, two_rides()[0]);
    save_ride_history(location, rides);
    const auto copies = kept_copies(file);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(read_file(copies[0]), text);
    EXPECT_EQ(load_ride_history(location, active), rides);
}

// With a directory at the file's path there are no bytes to keep, so no copy appears, and the
// failed save must not remove the directory.
TEST_F(RideHistoryTest, AFolderWhereTheFileShouldBe) {
    fs::create_directories(file);
    EXPECT_TRUE(load_ride_history(location, active).empty());
    EXPECT_TRUE(save_ride_history(location, two_rides()));  // fails, and says so
    EXPECT_TRUE(fs::is_directory(file));
    EXPECT_TRUE(kept_copies(file).empty());
}

TEST_F(RideHistoryTest, ACrashBeforeTheRenameLeavesTheOldHistory) {
    EXPECT_EQ(save_ride_history(location, two_rides()), std::nullopt);
    ConfigLocation crashing = location;
    // Returning false from the hook ends the save just before the new file takes the old one's
    // place. It is set on a copy of location, so the final load runs without it.
    crashing.hooks.before_replace = [](const fs::path&) { return false; };
    auto more = two_rides();
    add_newest_ride(more, two_rides()[0]);
    EXPECT_TRUE(save_ride_history(crashing, more));
    EXPECT_EQ(read_file(file), kTwoRidesFile);
    EXPECT_EQ(load_ride_history(location, active).size(), 2u);
}

}  // namespace
}  // namespace pelmora::storage
