// The upload queue across restarts and failures, per service, on a clock of the test's own.
#include "storage/upload_queue.hpp"

#include "support/kept_copies.hpp"
#include "support/temp_dir.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace pelmora::storage {
namespace {

using namespace std::chrono_literals;

// 08:00 UTC on a fixed day. The queue calls that depend on time take it as an argument, so the
// tests move hours ahead by adding to this value and never sleep.
const TimePoint kQueueStart = std::chrono::sys_days{std::chrono::year{2026} / 12 / 16} + 8h;
const std::string kIcu = kIntervalsService;
const std::string kStrava = kStravaService;

// Only the ride and profile ids vary between queued rides. Title and file name are the same for
// all, so the tests tell entries apart by ride id.
QueuedUpload ride_to_queue(std::string id, std::string profile = "p1") {
    QueuedUpload upload;
    upload.ride_id = std::move(id);
    upload.profile_id = std::move(profile);
    upload.title = "Free Ride";
    upload.fit_file = "2026-12-16_0800_Free_Ride.fit";
    return upload;
}

// The delay depends on the number of failures so far and stays at an hour from the fourth on; the
// row with 12 failures shows that it does not grow further.
TEST(UploadQueue, AFailedRideIsTriedAfterOneFiveFifteenAndSixtyMinutesThenHourly) {
    const struct {
        unsigned failures;
        std::chrono::minutes delay;
    } schedule[] = {{1, 1min}, {2, 5min}, {3, 15min}, {4, 60min}, {5, 60min}, {12, 60min}};
    for (const auto& step : schedule) EXPECT_EQ(retry_delay(step.failures), step.delay);

    UploadQueue queue;
    ASSERT_TRUE(queue.add(ride_to_queue("a"), kIcu, kQueueStart));
    TimePoint now = kQueueStart;
    const std::chrono::minutes expected[] = {1min, 5min, 15min, 60min, 60min};
    // Each round fails the ride at the moment it is due and moves the clock to the next try. From
    // 08:00 the tries fall due at 08:01, 08:06, 08:21, 09:21 and 10:21, and one second before each
    // of them nothing may be due.
    for (const auto delay : expected) {
        ASSERT_NE(queue.next_due(kIcu, "p1", now), nullptr);
        queue.mark_failed("a", kIcu, "HTTP 500", now);
        EXPECT_EQ(queue.next_due(kIcu, "p1", now + delay - 1s), nullptr);
        now += delay;
        EXPECT_EQ(*queue.next_attempt(kIcu, "p1"), now);
    }
    EXPECT_EQ(queue.find("a")->service(kIcu)->failed_attempts, 5u);
    // Failures alone do not end the tries: after five the ride is still waiting.
    EXPECT_EQ(queue.find("a")->service(kIcu)->state, UploadState::Waiting);
}

// A first failure would normally be retried after one minute. At 119 seconds that minute is long
// over, so getting nothing shows that the service's own time takes its place.
TEST(UploadQueue, ATimeTheServiceNamesIsWaitedFor) {
    UploadQueue queue;
    queue.add(ride_to_queue("a"), kIcu, kQueueStart);
    queue.mark_failed("a", kIcu, "HTTP 429", kQueueStart, kQueueStart + 120s);
    EXPECT_EQ(queue.next_due(kIcu, "p1", kQueueStart + 119s), nullptr);
    EXPECT_NE(queue.next_due(kIcu, "p1", kQueueStart + 120s), nullptr);
}

// One ride has one entry holding a separate state for each service. Adding the same ride for a
// second service extends that entry, and adding it again for the same service changes nothing and
// returns false.
TEST(UploadQueue, EachServiceMovesOnItsOwn) {
    UploadQueue queue;
    ASSERT_TRUE(queue.add(ride_to_queue("a"), kIcu, kQueueStart));
    ASSERT_TRUE(queue.add(ride_to_queue("a"), kStrava, kQueueStart));
    EXPECT_FALSE(queue.add(ride_to_queue("a"), kStrava, kQueueStart));  // never twice
    EXPECT_EQ(queue.entries().size(), 1u);

    queue.mark_uploaded("a", kIcu, "i1");
    EXPECT_EQ(queue.next_due(kIcu, "p1", kQueueStart), nullptr);
    EXPECT_NE(queue.next_due(kStrava, "p1", kQueueStart), nullptr);
    // A refusal is final, unlike a failure: nothing is due even a day later and there is no next
    // attempt, but the reason is kept.
    queue.mark_refused("a", kStrava, "Improperly formatted data.");
    EXPECT_EQ(queue.next_due(kStrava, "p1", kQueueStart + 24h), nullptr);
    EXPECT_EQ(queue.next_attempt(kStrava, "p1"), std::nullopt);
    EXPECT_EQ(queue.find("a")->service(kStrava)->reason, "Improperly formatted data.");
    EXPECT_EQ(queue.find("a")->service(kIcu)->activity_id, "i1");
}

TEST(UploadQueue, ARideWaitingForStravaAndDoneForIntervalsSurvivesARestart) {
    testing::TempDir dir;
    UploadQueue queue;
    queue.add(ride_to_queue("a"), kIcu, kQueueStart);
    queue.add(ride_to_queue("a"), kStrava, kQueueStart);
    queue.add(ride_to_queue("b", "p2"), kIcu, kQueueStart);
    queue.mark_uploaded("a", kIcu, "i77");
    queue.mark_failed("a", kStrava, "Could not reach Strava: timeout", kQueueStart);
    // save returns an error text or nothing, so nullopt means the file was written.
    ASSERT_EQ(queue.save(dir.path(), {}), std::nullopt);

    UploadQueue again = UploadQueue::load(dir.path(), {});
    // The failure above would hold the ride back until 08:01. make_all_due brings waiting uploads
    // forward to the given time but keeps their failure count and reason, and it does not bring
    // finished uploads back.
    again.make_all_due(kQueueStart);
    ASSERT_EQ(again.entries().size(), 2u);
    const QueuedUpload* a = again.find("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->service(kIcu)->state, UploadState::Uploaded);
    EXPECT_EQ(a->service(kIcu)->activity_id, "i77");
    EXPECT_EQ(a->service(kStrava)->state, UploadState::Waiting);
    EXPECT_EQ(a->service(kStrava)->failed_attempts, 1u);
    EXPECT_EQ(a->service(kStrava)->reason, "Could not reach Strava: timeout");
    // Due at the start, not a minute later; and intervals.icu never sees it again.
    EXPECT_EQ(again.next_due(kStrava, "p1", kQueueStart), a);
    EXPECT_EQ(again.next_due(kIcu, "p1", kQueueStart), nullptr);
    EXPECT_EQ(again.find("b")->profile_id, "p2");
    // A service the ride was never added for has no record at all, so the lookup gives null and
    // not a waiting state.
    EXPECT_EQ(again.find("b")->service(kStrava), nullptr);
}

TEST(UploadQueue, TheIntervalsOnlyFileOfEarlierVersionsLoadsAndIsWrittenInTheNewForm) {
    testing::TempDir dir;
    const auto fixture = std::filesystem::path(TORVEL_SOURCE_DIR) /
                         "tests/storage/fixtures/upload_queue_intervals_only.json";
    std::filesystem::copy_file(fixture, dir / kUploadQueueFileName);

    UploadQueue queue = UploadQueue::load(dir.path(), {});
    ASSERT_EQ(queue.entries().size(), 3u);
    const struct {
        const char* ride;
        const char* profile;
        const char* file;
        UploadState state;
        unsigned failures;
        std::optional<std::string> reason;
        std::optional<std::string> activity;
    } expected[] = {
        {"r-waiting", "p1", "2026-12-15_0700_Free_Ride.fit", UploadState::Waiting, 2,
         "Could not reach intervals.icu: Could not resolve host: intervals.icu", std::nullopt},
        {"r-done", "p1", "2026-12-16_0800_Sweet_Spot.fit", UploadState::Uploaded, 0, std::nullopt,
         "i4242"},
        {"r-new", "p2", "2026-12-16_1800_Ramp_Test.fit", UploadState::Waiting, 0, std::nullopt,
         std::nullopt},
    };
    for (const auto& e : expected) {
        const QueuedUpload* upload = queue.find(e.ride);
        ASSERT_NE(upload, nullptr) << e.ride;
        EXPECT_EQ(upload->profile_id, e.profile);
        EXPECT_EQ(upload->fit_file, e.file);
        // Exactly one service: loading the older form must not queue these rides for Strava as
        // well.
        ASSERT_EQ(upload->services.size(), 1u) << e.ride;
        const ServiceUpload* icu = upload->service(kIcu);
        ASSERT_NE(icu, nullptr) << e.ride;
        EXPECT_EQ(icu->state, e.state) << e.ride;
        EXPECT_EQ(icu->failed_attempts, e.failures) << e.ride;
        EXPECT_EQ(icu->reason, e.reason) << e.ride;
        EXPECT_EQ(icu->activity_id, e.activity) << e.ride;
    }

    ASSERT_EQ(queue.save(dir.path(), {}), std::nullopt);
    // The saved file is read with a JSON library directly, not through load, because a reader that
    // accepts both forms could not tell which one was written.
    const auto written = nlohmann::json::parse(testing::read_file(dir / kUploadQueueFileName));
    for (const auto& item : written["uploads"]) {
        EXPECT_FALSE(item.contains("uploaded"));
        EXPECT_FALSE(item.contains("last_error"));
        ASSERT_TRUE(item["services"].contains("intervals.icu"));
    }
    EXPECT_EQ(written["uploads"][1]["services"]["intervals.icu"]["state"], "uploaded");
    EXPECT_EQ(written["uploads"][1]["services"]["intervals.icu"]["activity_id"], "i4242");
    // Loading the new form must give the same entries as the older one did, so nothing is lost in
    // the change.
    EXPECT_EQ(UploadQueue::load(dir.path(), {}).entries(), queue.entries());
}

TEST(UploadQueue, AnUnreadableQueueFileIsKeptAsideNotOverwritten) {
    testing::TempDir dir;
    // The text breaks off in the middle of an entry, like a write that was cut short. Loading
    // gives an empty queue rather than an error, so the rider can still queue rides.
    testing::write_file(dir / kUploadQueueFileName, "{\"uploads\": [ {\"ride_id\": ");
    UploadQueue queue = UploadQueue::load(dir.path(), {});
    EXPECT_TRUE(queue.entries().empty());
    queue.add(ride_to_queue("a"), kIcu, kQueueStart);
    ASSERT_EQ(queue.save(dir.path(), {}), std::nullopt);
    // The save wrote a new queue under the usual name, yet the unreadable text must still exist,
    // byte for byte, in exactly one copy beside it. Without that copy the save would destroy the
    // only record of the earlier uploads.
    const auto copies = testing::kept_copies(dir / kUploadQueueFileName);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(testing::read_file(copies[0]), "{\"uploads\": [ {\"ride_id\": ");
    EXPECT_EQ(UploadQueue::load(dir.path(), {}).entries().size(), 1u);
}

}  // namespace
}  // namespace pelmora::storage
