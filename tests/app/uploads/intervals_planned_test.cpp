// The rider's planned workouts from intervals.icu on the ride setup page: fetched for today
// and the next 6 days, checked by the workout reader, kept for offline use, picked and ridden.
#include "app/pelmora_app.hpp"

#include "support/app_harness.hpp"
#include "support/eventually.hpp"
#include "support/intervals/intervals_server.hpp"
#include "support/scoped_tz.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

namespace pelmora::app {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
using testing::AppHarness;
using testing::IntervalsServer;
using testing::ok_answer;

// Feeds hand-made calendar events to the app and checks what the planned list shows. zwo_named
// builds a workout, planned_event wraps it as base64 in an event, and the fixture connects a rider
// and runs frames until the key check and the fetch are over. Connecting already fetches the week,
// so each fixture test scripts the server before it calls connected_harness. The last test leaves
// out app and server and calls keep_planned and load_planned on a folder while FullDisk limits
// file sizes.
std::string planned_base64(std::string_view bytes) {
    static constexpr char table[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (const char c : bytes) {
        // Old bits fall off the top of the unsigned value, which is harmless because only the
        // lowest bits, those not yet written, are read.
        bits = (bits << 8) | static_cast<unsigned char>(c);
        count += 8;
        // Each character takes six bits. Three bytes give four characters with nothing left, while
        // one or two bytes leave 2 or 4 bits for the step after the loop.
        while (count >= 6) {
            count -= 6;
            out += table[(bits >> count) & 63];
        }
    }
    // Fills the leftover bits with zeros up to six. For the single byte \"M\" (77) the loop writes
    // \"T\", the last 2 bits become 16, which is \"Q\", and padding makes it \"TQ==\".
    if (count > 0) out += table[(bits << (6 - count)) & 63];
    while (out.size() % 4 != 0) out += '=';
    return out;
}

// The duration is written in seconds, so 45 minutes becomes 2700. The name goes in unescaped and
// must not contain characters special to XML.
std::string zwo_named(std::string_view name, int minutes) {
    return "<workout_file><name>" + std::string(name) + "</name><workout><SteadyState Duration=\"" +
           std::to_string(minutes * 60) + "\" Power=\"0.75\"/></workout></workout_file>";
}

// The name is stored in the event as well as in the workout file, so an event whose file cannot be
// parsed can still be named in the skipped list.
Json planned_event(int id, std::string_view day, std::string_view name, std::string_view zwo) {
    return {{"id", id},
            {"start_date_local", std::string(day) + "T00:00:00"},
            {"name", name},
            {"type", "Ride"},
            {"workout_filename", "w.zwo"},
            {"workout_file_base64", planned_base64(zwo)}};
}

class PlannedWorkouts : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { server_ = std::make_unique<IntervalsServer>(); }
    static void TearDownTestSuite() { server_.reset(); }
    void SetUp() override {
        if (server_->failure()) GTEST_FAIL() << *server_->failure();
    }

    // Returns only after the key has been checked and the first fetch has ended, so tests can look
    // at the list straight away.
    std::unique_ptr<AppHarness> connected_harness() {
        AppHarness::Options options;
        options.environment = [](AppEnvironment& env) {
            env.intervals_source =
                intervals::intervals_source(server_->base_url(), server_->ca_file().string());
        };
        auto h = std::make_unique<AppHarness>(options);
        h->app->set_intervals_key_draft("planned-key");
        h->app->connect_intervals();
        settle(*h);
        return h;
    }

    // Frames until no request is under way.
    static void settle(AppHarness& h) {
        // Both conditions are checked after the same frame, because connecting is followed by a
        // fetch and the list is ready only when neither is running.
        ASSERT_TRUE(testing::eventually([&] {
            h.frame();
            const auto& id = h.app->config().active_profile().id;
            return !h.app->intervals().connecting(id) && !h.app->intervals().planned_in_flight();
        }));
    }

    static std::vector<std::string> shown(AppHarness& h) {
        std::vector<std::string> out;
        for (const auto& p : h.app->planned_workouts()) {
            out.push_back(p.date + " " + p.workout.name + " " +
                          std::to_string(p.workout.total_secs));
        }
        return out;
    }

    static std::unique_ptr<IntervalsServer> server_;
    // As a member it is set before SetUp and restored after the test body, so the harness lives
    // entirely within the UTC zone.
    testing::ScopedTz utc_{"UTC"};
};

std::unique_ptr<IntervalsServer> PlannedWorkouts::server_;

TEST_F(PlannedWorkouts, TheWeeksWorkoutsAreListedBrokenOnesLeftOutAndAskedForTheRightDays) {
    // The 17th is listed ahead of the 15th on purpose, and the expected list is in date order. One
    // file breaks off inside a tag, and another lasts 25 hours, one more than the limit.
    const Json events = Json::array({
        planned_event(11, "2026-06-17", "Über-Schwelle 4×8", zwo_named("Über-Schwelle 4×8", 45)),
        planned_event(10, "2026-06-15", "Endurance", zwo_named("Endurance", 60)),
        planned_event(12, "2026-06-18", "Broken", "<workout_file><workout><SteadyState"),
        planned_event(13, "2026-06-19", "Forever", zwo_named("Forever", 25 * 60)),
    });
    server_->answer({{"athlete", {ok_answer({{"id", "i1"}, {"name", "Ana Ribeiro"}})}},
                     {"events", {ok_answer(events)}}});
    // The server is shared by the suite, so requests are counted from here.
    const std::size_t before = server_->requests().size();
    auto h = connected_harness();
    EXPECT_EQ(shown(*h), (std::vector<std::string>{"2026-06-15 Endurance 3600",
                                                   "2026-06-17 Über-Schwelle 4×8 2700"}));
    const auto& skipped = h->app->intervals().planned_skipped();
    ASSERT_EQ(skipped.size(), 2u);
    // rfind with position 0 matches only at the start, so this is a prefix test that leaves the
    // parser's own wording open.
    EXPECT_EQ(skipped[0].rfind("Broken: XML parse error", 0), 0u) << skipped[0];
    EXPECT_NE(skipped[1].find("24-hour limit"), std::string::npos) << skipped[1];
    EXPECT_EQ(h->app->intervals().planned_problem(), std::nullopt);

    const auto requests = server_->requests();
    ASSERT_EQ(requests.size(), before + 2);  // the key check, then the week
    // Both ends are included: the 15th to the 21st is today and six more days.
    EXPECT_EQ(requests.back()["query"],
              "category=WORKOUT&ext=zwo&resolve=true&oldest=2026-06-15&newest=2026-06-21");

    // Opening the page again within 5 minutes asks nothing; after, it asks again.
    h->app->go_to(Page::ride_setup);
    settle(*h);
    EXPECT_EQ(server_->requests().size(), before + 2);
    // The clock has not moved since the fetch, so this lands exactly on the five-minute mark,
    // which is already enough to ask again.
    h->advance(5min);
    h->app->go_to(Page::ride_setup);
    settle(*h);
    EXPECT_EQ(server_->requests().size(), before + 3);
}

TEST_F(PlannedWorkouts, APickedPlannedWorkoutIsRiddenUnderItsName) {
    server_->answer({{"athlete", {ok_answer({{"id", "i1"}, {"name", "Ana"}})}},
                     {"events",
                      {ok_answer(Json::array({planned_event(20, "2026-06-16", "Sweet Spot",
                                                            zwo_named("Sweet Spot", 1))}))}},
                     {"upload", {ok_answer({{"id", "i5"}})}}});
    auto h = connected_harness();
    ASSERT_EQ(shown(*h).size(), 1u);
    // An index into the list that shown has just read, which is why its size is asserted first.
    h->app->select_planned(0);
    h->app->start_workout_ride();
    // 160 steps of 250 ms are 40 s, so the one-minute workout is ended before it is finished and
    // is still stored under its name.
    for (int i = 0; i < 160; ++i) {
        h->advance(250ms);
        h->frame();
    }
    h->app->end_workout_ride();
    ASSERT_FALSE(h->app->rides().empty());
    EXPECT_EQ(h->app->rides().front().title, "Sweet Spot");
    EXPECT_EQ(h->app->rides().front().kind, core::RideKind::Workout);
}

// A failed fetch and an empty week must not look alike: the 503 leaves the list as it was and sets
// a problem, while a successful empty answer clears both.
TEST_F(PlannedWorkouts, AFailedFetchSaysSoAndTheKeptWorkoutsStayRideable) {
    server_->answer({{"athlete", {ok_answer({{"id", "i1"}, {"name", "Ana"}})}},
                     {"events",
                      {ok_answer(Json::array(
                           {planned_event(30, "2026-06-15", "Tempo", zwo_named("Tempo", 30))})),
                       {{"status", 503}}}}});
    auto h = connected_harness();
    ASSERT_EQ(shown(*h).size(), 1u);
    // Asks at once, without the five-minute wait that applies to opening the page, and so gets the
    // second scripted answer.
    h->app->refresh_planned();
    settle(*h);
    EXPECT_EQ(h->app->intervals().planned_problem(), "Could not reach intervals.icu: HTTP 503");
    EXPECT_EQ(shown(*h), std::vector<std::string>{"2026-06-15 Tempo 1800"});

    server_->answer({{"events", {ok_answer(Json::array())}}});
    h->app->refresh_planned();
    settle(*h);
    EXPECT_EQ(h->app->intervals().planned_problem(), std::nullopt);
    EXPECT_TRUE(shown(*h).empty());  // an empty week
}

// A disk that takes no file beyond `bytes` while it lives (a full disk, for this process).
class FullDisk {
  public:
    // Lowers only the soft limit. The hard limit stays, so the destructor can raise the soft one
    // again without privileges. The limit holds for the whole process, so an instance should live
    // only around the write under test.
    explicit FullDisk(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &before_);
        rlimit limit = before_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
        // A write past the limit then fails with EFBIG instead of ending the process.
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    // The limit is lifted before the signal handler returns. The other way round, a write in
    // between could still end the process.
    ~FullDisk() {
        setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, old_handler_);
    }

  private:
    rlimit before_{};
    void (*old_handler_)(int) = SIG_DFL;
};

TEST(KeepPlanned, AWorkoutThatCannotBeWrittenKeepsItsOfflineCopy) {
    testing::TempDir dir;
    const auto folder = dir / "planned";
    intervals::PlannedEvent event{"501", "2026-06-15", "Sweet Spot", zwo_named("Sweet Spot", 60)};
    ASSERT_TRUE(keep_planned(folder, {event}).empty());
    // The calendar's workout grows to 90 minutes, but the disk is full.
    event.zwo = zwo_named("Sweet Spot", 90);
    std::vector<std::string> skipped;
    {
        // The workout text is longer than 16 bytes, so its write cannot complete. The inner scope
        // ends the limit before anything else is done with the folder.
        FullDisk full(16);
        skipped = keep_planned(folder, {event});
    }
    EXPECT_EQ(skipped.size(), 1u);
    // The 60-minute copy kept before is still there to ride offline.
    const auto kept = load_planned(folder, "2026-06-15", "2026-06-15");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].workout.total_secs, 3600u);
    // Once the disk has room again, the new one replaces it.
    EXPECT_TRUE(keep_planned(folder, {event}).empty());
    const auto replaced = load_planned(folder, "2026-06-15", "2026-06-15");
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_EQ(replaced[0].workout.total_secs, 5400u);
    // A single entry means that the new version took the old one's place and that the failed
    // attempt left no partial file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator{}),
              1);
}

}  // namespace
}  // namespace pelmora::app
