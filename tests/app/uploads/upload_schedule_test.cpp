/*
 * Checks how a queue of uploads is put into words and timed, without a server or an app. A helper
 * fills the queue with waiting rides, the tests mark some as failed, uploaded or refused, and the
 * results are compared with fixed lines and waits. Time is passed in as an argument, so nothing
 * here depends on the real clock. The last test covers which file names may be sent.
 */
#include "app/uploads/upload_schedule.hpp"

#include <gtest/gtest.h>

namespace pelmora::app {
namespace {

using namespace std::chrono_literals;

// Twelve hours past a whole number of days since the clock's epoch: 24 * 20000 + 12 = 480012 h.
const storage::TimePoint kNoon{std::chrono::hours(24 * 20000 + 12)};

storage::UploadQueue queue_of(const std::vector<std::string>& ride_ids) {
    storage::UploadQueue queue;
    for (const auto& id : ride_ids) {
        core::RideRecord ride;
        ride.id = id;
        ride.title = "Ride " + id;
        storage::RiderProfile rider;
        // r3 belongs to a second rider, which the test of the next attempt needs to tell riders
        // apart.
        rider.id = id == "r3" ? "other" : "rider";
        EXPECT_TRUE(queue_ride_for(queue, "svc", ride, rider, "/rides/" + id + ".fit", kNoon));
    }
    return queue;
}

TEST(UploadSchedule, EachStateReadsAsOneLineNamingTheService) {
    storage::UploadQueue queue = queue_of({"r1", "r2", "r3", "r4", "r5"});
    // A reason that says the server could not be reached is shortened to "offline", while the
    // reason given for r3 appears word for word.
    queue.mark_failed("r2", "svc", "Could not reach the server: timed out", kNoon);
    queue.mark_failed("r3", "svc", "the server answered 503", kNoon);
    queue.mark_uploaded("r4", "svc", "123");
    queue.mark_refused("r5", "svc", "not a FIT file");
    const struct {
        const char* ride;
        std::optional<std::string> line;
    } cases[] = {
        {"r1", "Waiting for Strava"},
        {"r2", "Waiting for Strava \u2014 offline"},
        {"r3", "Waiting for Strava \u2014 the server answered 503"},
        {"r4", "Uploaded to Strava"},
        {"r5", "Strava refused the ride: not a FIT file"},
        {"never queued", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ride);
        EXPECT_EQ(service_upload_line(queue, "svc", "Strava", c.ride), c.line);
        // Entries are kept per service: the same ride asked for under another service has no line.
        EXPECT_EQ(service_upload_line(queue, "another", "Strava", c.ride), std::nullopt);
    }
}

TEST(UploadSchedule, TheNextAttemptIsTheEarliestOfTheRidersTheServiceSendsFor) {
    storage::UploadQueue queue = queue_of({"r1", "r3"});
    storage::RiderProfile rider, other;
    rider.id = "rider";
    other.id = "other";
    queue.mark_failed("r1", "svc", "offline", kNoon, kNoon + 10min);
    // r1 is due at 12:10 and r3 at 12:02. With both riders the wait is 2 min; once the filter
    // drops the other rider it is 10 min, though both are still in the list.
    queue.mark_failed("r3", "svc", "offline", kNoon, kNoon + 2min);
    const auto all = [](const storage::RiderProfile&) { return true; };
    const auto only_rider = [](const storage::RiderProfile& r) { return r.id == "rider"; };
    EXPECT_EQ(next_upload_due_in(queue, "svc", {rider, other}, all, kNoon), 2min);
    EXPECT_EQ(next_upload_due_in(queue, "svc", {rider, other}, only_rider, kNoon), 10min);
    // Late already: due at once, never a negative wait.
    EXPECT_EQ(next_upload_due_in(queue, "svc", {rider}, all, kNoon + 1h), 0ms);
    // Nothing queued gives no value at all, which is different from zero, meaning due now.
    EXPECT_EQ(next_upload_due_in(queue, "other service", {rider}, all, kNoon), std::nullopt);
}

TEST(UploadSchedule, OnlyAPlainFileNameGoesOut) {
    EXPECT_TRUE(names_a_ride_file("2026-01-01-ride.fit"));
    for (const char* name : {"", ".", "..", "../config.json", "/etc/passwd", "rides/x.fit"}) {
        EXPECT_FALSE(names_a_ride_file(name)) << name;
    }
    // The queue keeps the file's name only.
    const storage::UploadQueue queue = queue_of({"r1"});
    EXPECT_EQ(queue.find("r1")->fit_file, "r1.fit");
}

}  // namespace
}  // namespace pelmora::app
