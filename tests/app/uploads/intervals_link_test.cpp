// Riders' rides on their way to intervals.icu, the model driven without a window against a
// loopback HTTPS server of the test's own: connecting, the upload after a stored ride, the
// retry schedule on the test's clock, and a refused key.
#include "app/pelmora_app.hpp"
#include "intervals/background_secret_store.hpp"

#include "support/app_harness.hpp"
#include "support/eventually.hpp"
#include "support/intervals/gated_secret_store.hpp"
#include "support/intervals/intervals_server.hpp"
#include "support/log_capture.hpp"

#include <gtest/gtest.h>

namespace pelmora::app {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
using testing::AppHarness;
using testing::IntervalsServer;
using testing::ok_answer;

// Follows a ride from the key check to the server's answer: a rider connects, a stored ride joins
// the queue, and frames carry the requests along. The scenarios share one server for the suite, so
// each looks only at requests that arrived after its own start. Network replies are awaited by
// polling with frames, while retry times are reached by advancing the test's clock. The last test
// goes without the app and steps an IntervalsLink over a queue saved to disk beforehand.
const std::string kLinkKey = "secret-key-7f3a9c";

// Starts the server once for the suite. Its request log carries over from one test to the next,
// which is why seen_ marks where the current test begins.
class IntervalsLinkScenario : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { server_ = std::make_unique<IntervalsServer>(); }
    static void TearDownTestSuite() { server_.reset(); }
    void SetUp() override {
        // GTEST_FAIL is a fatal failure that returns from SetUp, and GoogleTest then skips the
        // test body, so no scenario runs against a server that did not start.
        if (server_->failure()) GTEST_FAIL() << *server_->failure();
        seen_ = server_->requests().size();
        // The default script accepts the key and the upload. A scenario that needs other replies
        // calls answer again before it connects.
        server_->answer({{"athlete", {ok_answer({{"id", "i42"}, {"name", "Ana Ribeiro"}})}},
                         {"upload", {ok_answer({{"id", "i900"}})}}});
    }

    std::unique_ptr<AppHarness> harness() {
        AppHarness::Options options;
        // Nothing is captured because server_ is static. The app gets the loopback address
        // together with the CA file that goes with the server's certificate.
        options.environment = [](AppEnvironment& env) {
            env.intervals_source =
                intervals::intervals_source(server_->base_url(), server_->ca_file().string());
        };
        return std::make_unique<AppHarness>(options);
    }

    // Counts POSTs only, which leaves out the key check made while connecting. Starting at seen_
    // leaves out the uploads of earlier scenarios.
    std::vector<Json> uploads() const {
        std::vector<Json> out;
        const auto all = server_->requests();
        for (std::size_t i = seen_; i < all.size(); ++i) {
            if (all[i]["method"] == "POST") out.push_back(all[i]);
        }
        return out;
    }

    // Runs one frame before each check, because replies are taken up by frames. The result tells
    // whether the condition came true, so callers assert on it.
    static bool frames_until(AppHarness& h, const std::function<bool()>& done) {
        return testing::eventually([&] {
            h.frame();
            return done();
        });
    }

    // Connects the active rider with the test's key.
    static void connect(AppHarness& h) {
        // The key is padded as a careless paste would be. The refused-key scenario checks that the
        // padding is gone from the draft.
        h.app->set_intervals_key_draft("  " + kLinkKey + "\n");
        h.app->connect_intervals();
        // Waits for the attempt to end, not for it to succeed, so the refused-key scenario can use
        // this helper too. A failed assertion here returns from the helper alone, and the calling
        // test carries on.
        ASSERT_TRUE(frames_until(h, [&] {
            return !h.app->intervals().connecting(h.app->config().active_profile().id);
        }));
    }

    // A free ride of 40 s, stored.
    static std::string ride_40_seconds(AppHarness& h) {
        h.app->start_free_ride();
        // 160 steps of 250 ms make the 40 seconds, with a frame after each step.
        for (int i = 0; i < 160; ++i) {
            h.advance(250ms);
            h.frame();
        }
        h.app->end_workout_ride();
        // Scenarios call this once per harness, so the front entry is the ride just stored.
        return h.app->rides().front().id;
    }

    static std::unique_ptr<IntervalsServer> server_;
    std::size_t seen_ = 0;
};

std::unique_ptr<IntervalsServer> IntervalsLinkScenario::server_;

TEST_F(IntervalsLinkScenario, AConnectedRidersRideIsUploadedOnceAndTheKeyStaysOutOfFiles) {
    testing::LogCapture log;
    auto h = harness();
    connect(*h);
    const auto& rider = h->app->config().active_profile();
    EXPECT_EQ(h->app->intervals().note(rider), "Connected as Ana Ribeiro");
    ASSERT_TRUE(rider.intervals);
    EXPECT_EQ(*rider.intervals, (storage::IntervalsAccount{true, true, "Ana Ribeiro", false}));
    // A key that was accepted leaves the input field, whereas a refused one stays there.
    EXPECT_TRUE(h->app->intervals().key_draft().empty());

    const std::string ride_id = ride_40_seconds(*h);
    ASSERT_TRUE(frames_until(*h, [&] {
        return h->app->intervals().upload_line(ride_id) == std::optional<std::string>("Uploaded");
    }));
    const auto sent = uploads();
    ASSERT_EQ(sent.size(), 1u);
    // The space in the title is percent-encoded, and the ride's own id travels as external_id.
    EXPECT_EQ(sent[0]["query"], "name=Free%20Ride&external_id=" + ride_id);
    ASSERT_EQ(sent[0]["parts"].size(), 1u);
    // Compares contents, so the file has to arrive byte for byte as it was stored.
    EXPECT_EQ(testing::file_bytes(sent[0]["parts"][0]["file"].get<std::string>()),
              testing::file_bytes(*h->app->last_ride_file()));
    // The id at the end comes from the scripted upload answer, so the link shows that the reply
    // was read and kept.
    EXPECT_EQ(h->app->intervals().activity_url(ride_id), "https://intervals.icu/activities/i900");

    // More frames send nothing more.
    for (int i = 0; i < 20; ++i) h->frame();
    EXPECT_EQ(uploads().size(), 1u);

    const auto dir = h->home / "config";
    const std::string config = testing::file_bytes(dir / "config.json");
    // Finding the athlete's name first shows that the right, already updated file was read. Only
    // then does the absence of the key mean anything.
    EXPECT_NE(config.find("\"athlete_name\": \"Ana Ribeiro\""), std::string::npos) << config;
    EXPECT_EQ(config.find(kLinkKey), std::string::npos);
    const std::string queue = testing::file_bytes(dir / "upload_queue.json");
    EXPECT_NE(queue.find("\"state\": \"uploaded\""), std::string::npos) << queue;
    EXPECT_EQ(queue.find(kLinkKey), std::string::npos);
    EXPECT_FALSE(log.contains(kLinkKey));
}

// A keyring showing an unlock prompt: the card says so, the ride and its upload go on, and the
// card says who is connected once the keyring has the key.
TEST_F(IntervalsLinkScenario, AKeyringThatTakesItsTimeHoldsNothingUp) {
    // Shared between the test and the store created inside the app, so the test can open it later
    // and it outlives whichever side goes first.
    auto gate = std::make_shared<testing::Gate>();
    AppHarness::Options options;
    options.environment = [gate](AppEnvironment& env) {
        env.intervals_source =
            intervals::intervals_source(server_->base_url(), server_->ca_file().string());
        // The gated store is handed over as a factory and wrapped in the background store, so its
        // blocking calls do not hold up the frames.
        env.open_secret_store = [gate]() -> std::unique_ptr<intervals::SecretStore> {
            return std::make_unique<intervals::BackgroundSecretStore>(
                [gate] { return std::make_unique<testing::GatedStore>(gate, std::nullopt); });
        };
    };
    AppHarness h(options);
    connect(h);
    const auto& rider = h.app->config().active_profile();
    EXPECT_EQ(h.app->intervals().note(rider), "Waiting for the keyring\u2026");
    const std::string ride_id = ride_40_seconds(h);
    ASSERT_TRUE(frames_until(h, [&] {
        return h.app->intervals().upload_line(ride_id) == std::optional<std::string>("Uploaded");
    }));
    // The upload is already done while the note still says waiting, so sending did not depend on
    // the keyring answering.
    EXPECT_EQ(h.app->intervals().note(rider), "Waiting for the keyring\u2026");
    // A single call has reached the gated store, although many frames have run in the meantime.
    EXPECT_EQ(gate->calls.load(), 1);

    gate->let_through();
    EXPECT_TRUE(frames_until(h, [&] {
        return h.app->intervals().note(rider) ==
               std::optional<std::string>("Connected as Ana Ribeiro");
    }));
}

// Follows one ride through three attempts. After the 500 nothing is sent at 59 s, and the retry
// goes out at 60 s. The 429 carries Retry-After 120, so nothing is sent at 119 s and the third
// attempt goes out at 120 s.
TEST_F(IntervalsLinkScenario, FailedUploadsAreTriedAgainOnTheScheduleUntilOneIsTaken) {
    server_->answer(
        {{"athlete", {ok_answer({{"id", "i42"}, {"name", "Ana Ribeiro"}})}},
         {"upload",
          {{{"status", 500}},
           {{"status", 429}, {"headers", Json::array({Json::array({"Retry-After", "120"})})}},
           ok_answer({{"id", "i901"}})}}});
    auto h = harness();
    connect(*h);
    const std::string ride_id = ride_40_seconds(*h);
    // The server can have logged the request before the app has handled the reply. Waiting for the
    // upload to be no longer in flight makes the status line below dependable, and means the next
    // wait counts from a clock that has not moved since.
    ASSERT_TRUE(frames_until(
        *h, [&] { return uploads().size() == 1 && !h->app->intervals().upload_in_flight(); }));
    EXPECT_EQ(h->app->intervals().upload_line(ride_id), "Upload failed: HTTP 500");

    h->advance(59s);
    // A retry made too early would need frames to go out, so several are run before the count is
    // checked.
    for (int i = 0; i < 10; ++i) h->frame();
    EXPECT_EQ(uploads().size(), 1u);  // not before a minute
    h->advance(1s);
    ASSERT_TRUE(frames_until(
        *h, [&] { return uploads().size() == 2 && !h->app->intervals().upload_in_flight(); }));
    EXPECT_EQ(h->app->intervals().upload_line(ride_id), "Upload failed: HTTP 429");

    h->advance(119s);  // the server asked for two minutes
    for (int i = 0; i < 10; ++i) h->frame();
    EXPECT_EQ(uploads().size(), 2u);
    h->advance(1s);
    ASSERT_TRUE(frames_until(*h, [&] {
        return h->app->intervals().upload_line(ride_id) == std::optional<std::string>("Uploaded");
    }));
    EXPECT_EQ(uploads().size(), 3u);
}

// A 401 is treated unlike a 500 or 429: the wait has no end in time, and only a new connection
// sets the queue going again.
TEST_F(IntervalsLinkScenario, ARefusedKeyStopsTheQueueUntilTheRiderReconnects) {
    server_->answer({{"athlete", {ok_answer({{"id", "i42"}, {"name", "Ana Ribeiro"}})}},
                     {"upload", {{{"status", 401}}}}});
    auto h = harness();
    connect(*h);
    const std::string ride_id = ride_40_seconds(*h);
    ASSERT_TRUE(frames_until(
        *h, [&] { return uploads().size() == 1 && !h->app->intervals().upload_in_flight(); }));
    const auto& rider = h->app->config().active_profile();
    EXPECT_EQ(h->app->intervals().note(rider), "Key refused: reconnect");
    EXPECT_TRUE(rider.intervals->key_refused);
    // Two hours is far beyond the one and two minute waits of the schedule test, so a timed retry
    // would have shown up by now.
    h->advance(2h);
    for (int i = 0; i < 10; ++i) h->frame();
    EXPECT_EQ(uploads().size(), 1u);
    EXPECT_EQ(h->app->intervals().upload_line(ride_id), "Upload failed: HTTP 401");

    server_->answer({{"athlete", {ok_answer({{"id", "i42"}, {"name", "Ana Ribeiro"}})}},
                     {"upload", {ok_answer({{"id", "i902"}})}}});
    // No second ride is made, so the upload that follows is the one left in the queue by the
    // refusal.
    connect(*h);
    ASSERT_TRUE(frames_until(*h, [&] {
        return h->app->intervals().upload_line(ride_id) == std::optional<std::string>("Uploaded");
    }));
}

TEST_F(IntervalsLinkScenario, AKeyTheServerRefusesIsNotKeptAndTheCardSaysWhy) {
    // The error text in the body ends up in the rider's note after the status code.
    server_->answer({{"athlete", {{{"status", 401}, {"body", R"({"error":"Invalid API key"})"}}}}});
    auto h = harness();
    connect(*h);
    const auto& rider = h->app->config().active_profile();
    EXPECT_EQ(h->app->intervals().note(rider), "HTTP 401: Invalid API key");
    EXPECT_FALSE(rider.intervals);
    // The field still holds the key as typed (trimmed), to be mended rather than typed again.
    EXPECT_EQ(h->app->intervals().key_draft(), kLinkKey);
    // With no account kept, a stored ride must not lead to any upload.
    ride_40_seconds(*h);
    for (int i = 0; i < 10; ++i) h->frame();
    EXPECT_TRUE(uploads().empty());
}

}  // namespace
}  // namespace pelmora::app

namespace pelmora::app {
namespace {

// A queue file can name any path, so the link has to check each entry before reading it. An
// absolute path and one that climbs out with \"..\" both fail without a request, and they do not
// keep the valid entry behind them from going out.
TEST(IntervalsLinkQueueFile, AQueuedFileOutsideTheRidesFolderIsNeverSent) {
    IntervalsServer server;
    if (server.failure()) GTEST_FAIL() << *server.failure();
    server.answer({{"upload", {ok_answer({{"id", "i1"}})}}});
    testing::TempDir dir;
    testing::write_file(dir / "rides" / "ok.fit", "fit bytes");
    storage::UploadQueue queue;
    for (const auto& [id, file] :
         {std::pair{"outside", "/etc/passwd"}, std::pair{"up", "../config.json"},
          std::pair{"inside", "ok.fit"}}) {
        storage::QueuedUpload upload;
        upload.ride_id = id;
        // The same id has to appear in the secret store and in the rider list below, as it ties
        // the queued ride to its key and account.
        upload.profile_id = "p1";
        upload.title = id;
        upload.fit_file = file;
        queue.add(upload, storage::kIntervalsService, {});
    }
    // The link is given the folder and not this queue object, so the entries must be on disk
    // before it is constructed.
    ASSERT_EQ(queue.save(dir.path(), {}), std::nullopt);

    auto secrets = std::make_unique<intervals::MemorySecretStore>();
    (void)secrets->store("p1", "k");
    IntervalsLink link(IntervalsLink::Services{
        intervals::intervals_source(server.base_url(), server.ca_file().string()),
        std::move(secrets),
        dir.path(),
        dir / "rides",
        {},
        core::system_wall_now(),
        {}});
    std::vector<storage::RiderProfile> riders(1);
    riders[0].id = "p1";
    riders[0].intervals = storage::IntervalsAccount{true, true, "Ana", false};
    ASSERT_TRUE(testing::eventually([&] {
        // There is no app and no frame here, so the test drives the link itself by calling step
        // until the valid file is through.
        link.step(riders);
        return link.upload_line("inside") == std::optional<std::string>("Uploaded");
    }));
    EXPECT_EQ(link.upload_line("outside"), "Upload failed: not a file of the rides folder");
    EXPECT_EQ(link.upload_line("up"), "Upload failed: not a file of the rides folder");
    const auto requests = server.requests();
    // Only one request arrived in all, so the refused entries never reached the server.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["query"], "name=inside&external_id=inside");
}

}  // namespace
}  // namespace pelmora::app
