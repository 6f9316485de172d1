// Both services across a restart of Torvel: a ride intervals.icu took while Strava failed goes
// to Strava alone at the next start, and a ride recovered after a kill goes to both.
#include "app/pelmora_app.hpp"

#include "support/app_harness.hpp"
#include "support/eventually.hpp"
#include "support/http_get.hpp"
#include "support/intervals/intervals_server.hpp"
#include "support/scoped_tz.hpp"
#include "support/strava/strava_server.hpp"

#include <gtest/gtest.h>

namespace pelmora::app {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
using testing::AppHarness;

// One keyring for every start of the program in a test, as the desktop's would be.
class KeptAcrossStarts final : public intervals::SecretStore {
  public:
    // The app owns and destroys this wrapper, while the entries sit in the shared store that the
    // fixture holds too. A wrapper made for the next start therefore finds what the previous one
    // stored.
    explicit KeptAcrossStarts(std::shared_ptr<intervals::MemorySecretStore> kept)
        : kept_(std::move(kept)) {}
    // Tells the app that entries outlast the program, which the shared store makes true within a
    // test.
    bool persistent() const override { return true; }
    std::optional<std::string> lookup(const std::string& id) override { return kept_->lookup(id); }
    std::optional<std::string> store(const std::string& id, const std::string& key) override {
        return kept_->store(id, key);
    }
    void remove(const std::string& id) override { kept_->remove(id); }

  private:
    std::shared_ptr<intervals::MemorySecretStore> kept_;
};

// The value of `name` in a link's query (the test's own links carry no escapes that matter).
std::string link_value(const std::string& url, const std::string& name) {
    const auto at = url.find(name + "=");
    if (at == std::string::npos) return "";
    const auto start = at + name.size() + 1;
    std::string raw = url.substr(start, url.find('&', start) - start);
    // Each replacement shortens the text by two characters and leaves no new escape behind, so the
    // loop ends. Upper-case `%3A` and `%2F` are the two escapes undone here, enough to read the
    // port out of the redirect.
    for (std::size_t i; (i = raw.find("%3A")) != std::string::npos;) raw.replace(i, 3, ":");
    for (std::size_t i; (i = raw.find("%2F")) != std::string::npos;) raw.replace(i, 3, "/");
    return raw;
}

// Servers are shared by the suite, keyrings belong to one test, and each start() builds a new app
// on top of both. A restart is a second start() given the first app's config location.
class BothServicesRestart : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        icu_ = std::make_unique<testing::IntervalsServer>();
        strava_ = std::make_unique<testing::StravaServer>();
    }
    static void TearDownTestSuite() {
        icu_.reset();
        strava_.reset();
    }
    void SetUp() override {
        if (icu_->failure()) GTEST_FAIL() << *icu_->failure();
        if (strava_->failure()) GTEST_FAIL() << *strava_->failure();
        // Taken once per test and not per start, so the counts below cover both starts of the
        // program.
        icu_seen_ = icu_->requests().size();
        strava_seen_ = strava_->requests().size();
        // These answers suit both tests. Strava's differ from test to test, so each test sets its
        // own before the first start.
        icu_->answer({{"athlete", {testing::ok_answer({{"id", "i1"}, {"name", "Ana"}})}},
                      {"upload", {testing::ok_answer({{"id", "i5"}})}}});
    }

    // Without a location the harness keeps the one it chose itself, as for a first start. With the
    // location of an earlier app the new one finds that app's configuration and rides.
    std::unique_ptr<AppHarness> start(std::optional<storage::ConfigLocation> location = {}) {
        AppHarness::Options options;
        options.environment = [this, location](AppEnvironment& env) {
            env.intervals_source =
                intervals::intervals_source(icu_->base_url(), icu_->ca_file().string());
            // The capture copies the shared pointer, so every opening of the keyring gives a new
            // wrapper around the same entries.
            env.open_secret_store = [kept = icu_keys_] {
                return std::unique_ptr<intervals::SecretStore>(
                    std::make_unique<KeptAcrossStarts>(kept));
            };
            env.strava_source =
                strava::strava_source(strava_->base_url(), strava_->ca_file().string());
            // A store of its own, so the entries of the two services cannot overwrite each other
            // even under the same id.
            env.open_strava_secret_store = [kept = strava_accounts_] {
                return std::unique_ptr<intervals::SecretStore>(
                    std::make_unique<KeptAcrossStarts>(kept));
            };
            env.open_web_page = [](const std::string& url) -> std::optional<std::string> {
                const std::string redirect = link_value(url, "redirect_uri");
                // A link without a redirect is left alone, since there would be no port to read
                // and stoi would throw.
                if (redirect.empty()) return std::nullopt;
                const int port = std::stoi(redirect.substr(redirect.rfind(':') + 1));
                (void)testing::plain_http_get(
                    port, "/strava?state=" + link_value(url, "state") + "&code=restart-code");
                return std::nullopt;
            };
            if (location) env.config_location = *location;
        };
        return std::make_unique<AppHarness>(options);
    }

    // Leaves both services connected for the active rider. Because the keyrings and the
    // configuration survive, a second start does not call this again.
    static void connect_both(AppHarness& h) {
        h.app->set_intervals_key_draft("restart-key");
        h.app->connect_intervals();
        h.app->set_strava_client_id_draft("18532");
        h.app->set_strava_client_secret_draft("restart5ecret");
        h.app->connect_strava();
        // The two connections may finish in either order, so one condition waits for both.
        ASSERT_TRUE(testing::eventually([&] {
            h.frame();
            const auto& rider = h.app->config().active_profile();
            return rider.intervals && rider.strava && rider.strava->connected;
        }));
    }

    static void ride_for(AppHarness& h, std::chrono::seconds span) {
        // Counts in milliseconds and compares with seconds, which chrono converts exactly: 40 s
        // gives 160 steps and 95 s gives 380.
        for (auto done = 0ms; done < span; done += 250ms) {
            h.advance(250ms);
            h.frame();
        }
    }

    // Counts attempts, not successes, so an upload answered with 500 is included. The path is
    // checked because other requests to Strava, such as the token exchange, must stay out of the
    // count.
    std::size_t strava_uploads() const {
        std::size_t n = 0;
        const auto all = strava_->requests();
        for (std::size_t i = strava_seen_; i < all.size(); ++i) {
            if (all[i]["method"] == "POST" && all[i]["path"] == "/api/v3/uploads") ++n;
        }
        return n;
    }
    std::size_t icu_uploads() const {
        std::size_t n = 0;
        const auto all = icu_->requests();
        for (std::size_t i = icu_seen_; i < all.size(); ++i) {
            // Counts a POST to whatever path, so the expected count of one also means that
            // connecting sent none.
            if (all[i]["method"] == "POST") ++n;
        }
        return n;
    }

    static std::unique_ptr<testing::IntervalsServer> icu_;
    static std::unique_ptr<testing::StravaServer> strava_;
    // Not static, unlike the servers: a new test begins with empty keyrings, while the starts
    // within one test share them.
    std::shared_ptr<intervals::MemorySecretStore> icu_keys_ =
        std::make_shared<intervals::MemorySecretStore>();
    std::shared_ptr<intervals::MemorySecretStore> strava_accounts_ =
        std::make_shared<intervals::MemorySecretStore>();
    std::size_t icu_seen_ = 0;
    std::size_t strava_seen_ = 0;
    // Fixes the time zone for the length of a test, so local times do not depend on the machine.
    testing::ScopedTz utc_{"UTC0"};
};

std::unique_ptr<testing::IntervalsServer> BothServicesRestart::icu_;
std::unique_ptr<testing::StravaServer> BothServicesRestart::strava_;

TEST_F(BothServicesRestart, ARideDoneForIntervalsAndWaitingForStravaGoesOnlyToStravaNextStart) {
    // The 500 leaves the ride waiting with the server's message in its line, where a refusal would
    // have ended it.
    strava_->answer({{"token", {testing::strava_token_answer("acc-r", "ref-r", 4102444800, true)}},
                     {"upload", {{{"status", 500}, {"body", R"({"message":"Internal Error"})"}}}}});
    auto first = start();
    connect_both(*first);
    first->app->start_free_ride();
    ride_for(*first, 40s);
    first->app->end_workout_ride();
    const std::string id = first->app->rides().front().id;
    // Both lines must stand before the app goes: intervals.icu done, and Strava tried and failed.
    // Stopping sooner could leave intervals.icu with work for the second start.
    ASSERT_TRUE(testing::eventually([&] {
        first->frame();
        return first->app->upload_lines(id) ==
               std::vector<std::string>{"Uploaded to intervals.icu",
                                        "Waiting for Strava \u2014 HTTP 500: Internal Error"};
    }));
    // Read while the app still exists, since the next line destroys it. The harness itself stays,
    // and its home with it, for the second start to read.
    const auto location = first->app->config_location();
    first->app.reset();

    // Changed after the first app is gone, so none of its retries can get this answer. The
    // activity 9001 is already in the upload answer, so no status answer is set.
    strava_->answer({{"upload", {testing::strava_upload_answer(31, 9001, std::nullopt, 201)}}});
    auto second = start(location);
    ASSERT_TRUE(testing::eventually([&] {
        second->frame();  // due at once at the start
        return second->app->upload_lines(id) ==
               std::vector<std::string>{"Uploaded to intervals.icu", "Uploaded to Strava"};
    }));
    EXPECT_EQ(icu_uploads(), 1u);
    // One attempt answered with 500 in the first run and one accepted in the second.
    EXPECT_EQ(strava_uploads(), 2u);
}

TEST_F(BothServicesRestart, ARecoveredRideGoesToBothServices) {
    strava_->answer({{"token", {testing::strava_token_answer("acc-r", "ref-r", 4102444800, true)}},
                     {"upload", {testing::strava_upload_answer(32, 9002, std::nullopt, 201)}}});
    auto first = start();
    connect_both(*first);
    first->app->start_free_ride();
    ride_for(*first, 95s);
    // Makes sure the app is dropped in the middle of a ride; after a ride that had ended there
    // would be nothing to recover.
    ASSERT_TRUE(first->app->session_active());
    const auto location = first->app->config_location();
    first->app.reset();  // gone without ending the ride, as after kill -9

    auto second = start(location);
    // Checked before the first frame, so the recovery has to happen while the app is being built.
    ASSERT_EQ(second->app->rides().size(), 1u);
    const std::string id = second->app->rides().front().id;
    ASSERT_TRUE(testing::eventually([&] {
        second->frame();
        return second->app->upload_lines(id) ==
               std::vector<std::string>{"Uploaded to intervals.icu", "Uploaded to Strava"};
    }));
    EXPECT_EQ(strava_uploads(), 1u);
    EXPECT_EQ(second->app->strava().activity_url(id), "https://www.strava.com/activities/9002");
}

}  // namespace
}  // namespace pelmora::app
