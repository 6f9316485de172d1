// The upload queue across a restart of Torvel: a ride that could not be sent goes out at the
// next start at once, and a ride recovered after a kill is uploaded like any stored ride.
#include "app/pelmora_app.hpp"

#include "support/app_harness.hpp"
#include "support/eventually.hpp"
#include "support/intervals/intervals_server.hpp"
#include "support/scoped_tz.hpp"

#include <gtest/gtest.h>

namespace pelmora::app {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
using testing::AppHarness;
using testing::IntervalsServer;
using testing::ok_answer;

// One keyring for every start of the program in a test, as the desktop's would be.
class KeptKeys final : public intervals::SecretStore {
  public:
    // The app owns the store it opens and destroys it when it closes. This thin wrapper only
    // shares the keys, so they outlive each start.
    explicit KeptKeys(std::shared_ptr<intervals::MemorySecretStore> keys)
        : keys_(std::move(keys)) {}
    // Reports keys as lasting although they are held in memory, because within a test they do
    // survive a restart.
    bool persistent() const override { return true; }
    std::optional<std::string> lookup(const std::string& id) override { return keys_->lookup(id); }
    std::optional<std::string> store(const std::string& id, const std::string& key) override {
        return keys_->store(id, key);
    }
    void remove(const std::string& id) override { keys_->remove(id); }

  private:
    std::shared_ptr<intervals::MemorySecretStore> keys_;
};

// Runs the program twice over one settings folder. The server is shared by the suite, while the
// keys and the request mark belong to each test. A test closes the first start by resetting only
// its app, so the harness and its folder remain for the second.
class IntervalsRestart : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { server_ = std::make_unique<IntervalsServer>(); }
    static void TearDownTestSuite() { server_.reset(); }
    void SetUp() override {
        if (server_->failure()) GTEST_FAIL() << *server_->failure();
        seen_ = server_->requests().size();
    }

    // A start of the program; the later ones open the first one's settings folder.
    std::unique_ptr<AppHarness> start(std::optional<storage::ConfigLocation> location = {}) {
        AppHarness::Options options;
        // The location is captured by value, so the function does not depend on the caller's
        // variable.
        options.environment = [this, location](AppEnvironment& env) {
            env.intervals_source =
                intervals::intervals_source(server_->base_url(), server_->ca_file().string());
            // Copies the shared pointer while the environment is being set up. Replacing keys_
            // later therefore affects later starts and not one already running.
            env.open_secret_store = [keys = keys_] {
                return std::unique_ptr<intervals::SecretStore>(std::make_unique<KeptKeys>(keys));
            };
            if (location) env.config_location = *location;
        };
        return std::make_unique<AppHarness>(options);
    }

    // Returns the query strings in order of arrival, so a ride sent twice appears twice.
    std::vector<std::string> posted_ids() const {
        std::vector<std::string> out;
        const auto all = server_->requests();
        for (std::size_t i = seen_; i < all.size(); ++i) {
            if (all[i]["method"] == "POST") out.push_back(all[i]["query"]);
        }
        return out;
    }

    // Waits until the account is in the config, which happens only after the server has accepted
    // the key. Each test must therefore script a good athlete answer first.
    static void connect_rider(AppHarness& h) {
        h.app->set_intervals_key_draft("restart-key");
        h.app->connect_intervals();
        ASSERT_TRUE(testing::eventually([&] {
            h.frame();
            return h.app->config().active_profile().intervals.has_value();
        }));
    }

    // Advances in 250 ms steps with a frame after each, so 40 s takes 160 frames. A span that is
    // no multiple of the step is rounded up.
    static void ride(AppHarness& h, std::chrono::seconds span) {
        for (auto done = 0ms; done < span; done += 250ms) {
            h.advance(250ms);
            h.frame();
        }
    }

    static std::unique_ptr<IntervalsServer> server_;
    std::shared_ptr<intervals::MemorySecretStore> keys_ =
        std::make_shared<intervals::MemorySecretStore>();
    std::size_t seen_ = 0;
    testing::ScopedTz utc_{"UTC0"};
};

std::unique_ptr<IntervalsServer> IntervalsRestart::server_;

TEST_F(IntervalsRestart, ARideThatCouldNotBeSentGoesOutAtTheNextStart) {
    server_->answer({{"athlete", {ok_answer({{"id", "i1"}, {"name", "Ana"}})}},
                     {"upload", {{{"status", 500}}}}});
    auto first = start();
    connect_rider(*first);
    first->app->start_free_ride();
    ride(*first, 40s);
    first->app->end_workout_ride();
    const std::string id = first->app->rides().front().id;
    // Waits until the failure has been taken in and not merely sent, so the first start closes
    // with the failed attempt on record.
    ASSERT_TRUE(testing::eventually([&] {
        first->frame();
        return first->app->intervals().upload_line(id) ==
               std::optional<std::string>("Upload failed: HTTP 500");
    }));
    // A copy, since the app that returned it is destroyed on the next line.
    const auto location = first->app->config_location();
    first->app.reset();  // closed; its settings folder stays

    server_->answer({{"upload", {ok_answer({{"id", "i2"}})}}});
    auto second = start(location);
    // Read before the second start has run a frame, so the text can only come from the queue on
    // disk.
    EXPECT_EQ(second->app->intervals().upload_line(id), "Upload failed: HTTP 500");
    ASSERT_TRUE(testing::eventually([&] {
        second->frame();  // the test's clock stands still: due at once, not after a minute
        return second->app->intervals().upload_line(id) == std::optional<std::string>("Uploaded");
    }));
    // Both attempts carry the same external_id: the restart sends the same ride again and does not
    // create a new one.
    EXPECT_EQ(posted_ids(), (std::vector<std::string>{"name=Free%20Ride&external_id=" + id,
                                                      "name=Free%20Ride&external_id=" + id}));
}

TEST_F(IntervalsRestart, ARecoveredRideIsUploadedLikeAnyStoredRide) {
    server_->answer({{"athlete", {ok_answer({{"id", "i1"}, {"name", "Ana"}})}},
                     {"upload", {ok_answer({{"id", "i3"}})}}});
    auto first = start();
    connect_rider(*first);
    first->app->start_free_ride();
    ride(*first, 95s);
    // Makes sure the ride is still open. If it had already been stored, the rest would only test
    // an ordinary upload.
    ASSERT_TRUE(first->app->session_active());
    const auto location = first->app->config_location();
    first->app.reset();  // gone without ending the ride, as after kill -9

    auto second = start(location);
    // The recovered ride is in the list as soon as the start is complete, before any frame. Its id
    // is taken from here because the first start never stored a ride.
    ASSERT_EQ(second->app->rides().size(), 1u);
    const std::string id = second->app->rides().front().id;
    ASSERT_TRUE(testing::eventually([&] {
        second->frame();
        return second->app->intervals().upload_line(id) == std::optional<std::string>("Uploaded");
    }));
    // Exactly one POST, so neither the interrupted start nor the recovery sent the ride a second
    // time.
    EXPECT_EQ(posted_ids(), std::vector<std::string>{"name=Free%20Ride&external_id=" + id});
}

TEST_F(IntervalsRestart, WithoutAKeyringTheNextStartAsksForTheKeyAgainAndSendsNothing) {
    server_->answer({{"athlete", {ok_answer({{"id", "i1"}, {"name", "Ana"}})}},
                     {"upload", {{{"status", 500}}}}});
    auto first = start();
    connect_rider(*first);
    first->app->start_free_ride();
    ride(*first, 40s);
    first->app->end_workout_ride();
    const std::string id = first->app->rides().front().id;
    // The server may log the request before the app has handled the answer, so both are awaited
    // before closing.
    ASSERT_TRUE(testing::eventually([&] {
        first->frame();
        return !first->app->intervals().upload_in_flight() && posted_ids().size() == 1;
    }));
    const auto location = first->app->config_location();
    first->app.reset();

    // Must come before the second start, which takes its copy of the pointer while it is being set
    // up.
    keys_ = std::make_shared<intervals::MemorySecretStore>();  // the run's keys are gone
    auto second = start(location);
    // The previous test shows that a queued ride is due at once after a restart, so these frames
    // would send it if a key were found.
    for (int i = 0; i < 20; ++i) second->frame();
    const auto& rider = second->app->config().active_profile();
    // The account stays connected in the config even though its key is missing, which lets the
    // card ask for the key and not start from nothing.
    EXPECT_TRUE(rider.intervals && rider.intervals->connected);
    EXPECT_EQ(second->app->intervals().note(rider), "Key not found: reconnect");
    EXPECT_TRUE(second->app->intervals().needs_key(rider));
    EXPECT_EQ(second->app->intervals().upload_line(id), "Upload failed: HTTP 500");
    // Still the one attempt of the first start, and the ride keeps its old failure text while it
    // waits for a key.
    EXPECT_EQ(posted_ids().size(), 1u);
}

}  // namespace
}  // namespace pelmora::app
