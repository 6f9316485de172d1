// The upload queue across restarts and failures, on a clock of the test's own.
#include "intervals/upload_queue.hpp"

#include "support/kept_copies.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

namespace pelmora::intervals {
namespace {

using namespace std::chrono_literals;

// The tests pass every moment in as this start plus an offset, so no result depends on the real
// clock.
const TimePoint kStart = std::chrono::sys_days{std::chrono::year{2026} / 12 / 16} + 8h;

// Rides made here differ only in id and profile. They share one file name, and no such file is
// created, so these tests exercise the bookkeeping alone.
QueuedUpload waiting_ride(std::string id, std::string profile = "p1") {
    QueuedUpload upload;
    upload.ride_id = std::move(id);
    upload.profile_id = std::move(profile);
    upload.title = "Free Ride";
    upload.fit_file = "2026-12-16_0800_Free_Ride.fit";
    return upload;
}

// Leaving `after` empty lets the queue's own schedule set the wait.
ApiFailure try_later(std::string reason, std::optional<std::chrono::seconds> after = {}) {
    return {ApiFailure::Kind::TryLater, std::move(reason), after};
}

TEST(UploadQueue, AFailedRideIsTriedAfterOneFiveFifteenAndSixtyMinutesThenHourly) {
    const struct {
        unsigned failures;
        std::chrono::minutes delay;
    } schedule[] = {{1, 1min}, {2, 5min}, {3, 15min}, {4, 60min}, {5, 60min}, {12, 60min}};
    for (const auto& step : schedule) EXPECT_EQ(retry_delay(step.failures), step.delay);

    UploadQueue queue;
    ASSERT_TRUE(queue.add(waiting_ride("a")));
    TimePoint now = kStart;
    const std::chrono::minutes expected[] = {1min, 5min, 15min, 60min, 60min};
    for (const auto delay : expected) {
        // A ride is due exactly at its time, not only after it: a new one at once, a failed one as
        // soon as its delay has passed.
        ASSERT_NE(queue.next_due("p1", now), nullptr);
        queue.mark_failed("a", try_later("HTTP 500"), now);
        EXPECT_EQ(queue.next_due("p1", now + delay - 1s), nullptr);
        // The clock moves to each new attempt in turn, at 1, 6, 21, 81 and 141 minutes after the
        // start.
        now += delay;
        EXPECT_EQ(*queue.next_attempt("p1"), now);
    }
    // Five failures do not make the queue give up; the ride stays in it.
    EXPECT_EQ(queue.find("a")->failed_attempts, 5u);
    EXPECT_FALSE(queue.find("a")->uploaded);
}

TEST(UploadQueue, ATooManyRequestsAnswerWaitsWhatTheServerAsked) {
    UploadQueue queue;
    queue.add(waiting_ride("a"));
    queue.mark_failed("a", try_later("HTTP 429", 120s), kStart);
    // The first step of the schedule is 60 s, so a ride still held back at 119 s shows that the
    // server's wait has replaced it.
    EXPECT_EQ(queue.next_due("p1", kStart + 119s), nullptr);
    EXPECT_NE(queue.next_due("p1", kStart + 120s), nullptr);
}

TEST(UploadQueue, WaitingRidesSurviveARestartAndAreDueAtOnce) {
    testing::TempDir dir;
    UploadQueue queue;
    queue.add(waiting_ride("a"));
    queue.add(waiting_ride("b", "p2"));
    queue.add(waiting_ride("c"));
    EXPECT_FALSE(queue.add(waiting_ride("a")));  // the same ride is never queued twice
    queue.mark_failed("a", try_later("Could not reach intervals.icu: timeout"), kStart);
    queue.mark_uploaded("c", "i77");
    ASSERT_EQ(queue.save(dir.path(), {}), std::nullopt);

    const UploadQueue again = UploadQueue::load(dir.path(), {});
    ASSERT_EQ(again.entries().size(), 3u);
    const QueuedUpload* a = again.find("a");
    EXPECT_EQ(a->failed_attempts, 1u);
    EXPECT_EQ(a->last_error, "Could not reach intervals.icu: timeout");
    // The saved queue keeps the number of failures but not the wait. The ride is due at the very
    // moment it failed, yet one more failure would count as the second and wait 5 minutes.
    EXPECT_EQ(again.next_due("p1", kStart), a);  // due at the next start, not after a minute
    // An uploaded ride stays in the file with its activity id, which is why three entries come
    // back.
    EXPECT_EQ(again.find("c")->activity_id, "i77");
    EXPECT_TRUE(again.find("c")->uploaded);
    EXPECT_EQ(again.find("b")->profile_id, "p2");
}

TEST(UploadQueue, AnUnreadableQueueFileIsKeptAsideNotOverwritten) {
    testing::TempDir dir;
    // The JSON breaks off in the middle of an entry, so loading gives an empty queue.
    testing::write_file(dir / kUploadQueueFileName, "{\"uploads\": [ {\"ride_id\": ");
    UploadQueue queue = UploadQueue::load(dir.path(), {});
    EXPECT_TRUE(queue.entries().empty());
    queue.add(waiting_ride("a"));
    ASSERT_EQ(queue.save(dir.path(), {}), std::nullopt);
    const auto copies = testing::kept_copies(dir / kUploadQueueFileName);
    ASSERT_EQ(copies.size(), 1u);
    // The kept copy must hold the damaged text unchanged, while the queue file itself is readable
    // again with the one new ride.
    EXPECT_EQ(testing::read_file(copies[0]), "{\"uploads\": [ {\"ride_id\": ");
    EXPECT_EQ(UploadQueue::load(dir.path(), {}).entries().size(), 1u);
}

}  // namespace
}  // namespace pelmora::intervals
