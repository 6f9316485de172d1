// A rider's rides on their way to Strava, the model driven without a window against the
// loopback stand-in of Strava: Connect opens the authorization in "the browser" (here a fake
// that answers the redirect as Strava would send the rider back), the code becomes tokens, a
// stored ride goes up once beside intervals.icu, and neither the tokens nor the client secret
// reach a file Torvel wrote or the log.
#include "app/pelmora_app.hpp"

#include "support/app_harness.hpp"
#include "support/eventually.hpp"
#include "support/http_get.hpp"
#include "support/intervals/intervals_server.hpp"
#include "support/log_capture.hpp"
#include "support/strava/strava_server.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace pelmora::app {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
using testing::AppHarness;
using testing::StravaServer;

// These values are long and distinct, so the search through files and log at the end of the first
// test cannot hit one by chance.
const std::string kClientSecret = "5ecret0fTheR1dersOwnApp00000000000000000";
const std::string kAccess = "a11cce55t0ken0000000000000000000000000aa";
const std::string kRefresh = "re7re5ht0ken0000000000000000000000000bb";

std::string query_value(const std::string& url, const std::string& name) {
    const auto at = url.find(name + "=");
    if (at == std::string::npos) return "";
    const auto start = at + name.size() + 1;
    // For the last parameter find gives npos; npos - start is still longer than what is left, so
    // substr stops at the end of the link.
    std::string raw = url.substr(start, url.find('&', start) - start);
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // Both hex digits must be there: a `%` with fewer than two characters after it is copied
        // as it stands.
        if (raw[i] == '%' && i + 2 < raw.size()) {
            out += static_cast<char>(std::stoi(raw.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += raw[i];
        }
    }
    return out;
}

// Every file under `dir`, read whole.
std::string every_file_under(const std::filesystem::path& dir) {
    std::string all;
    // With an error code the iterator over a directory that cannot be opened is simply at its end,
    // and the result is an empty string instead of an exception.
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, ec)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        all += bytes.str();
    }
    return all;
}

// The server lives for the whole suite while each test gets a fresh fixture and its own app. The
// server's request list therefore keeps growing, and a test reads its own part through seen_ and
// new_requests().
class StravaLinkScenario : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { server_ = std::make_unique<StravaServer>(); }
    static void TearDownTestSuite() { server_.reset(); }
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // server that did not start.
        if (server_->failure()) GTEST_FAIL() << *server_->failure();
        seen_ = server_->requests().size();
        // Set again before each test, because a test may replace the answers, as the refused token
        // below does. The upload answer names no activity yet; 8800123 comes with the status
        // answer, and the first test expects it in the ride's link.
        server_->answer(
            {{"token", {testing::strava_token_answer(kAccess, kRefresh, 4102444800, true)}},
             {"upload", {testing::strava_upload_answer(700, std::nullopt, std::nullopt, 201)}},
             {"status", {testing::strava_upload_answer(700, 8800123, std::nullopt)}}});
    }

    // The callbacks capture `this`, so the harness must be gone before the fixture is. The tests
    // keep it as a local, which sees to that.
    std::unique_ptr<AppHarness> harness() {
        AppHarness::Options options;
        options.environment = [this](AppEnvironment& env) {
            env.strava_source =
                strava::strava_source(server_->base_url(), server_->ca_file().string());
            env.open_web_page = [this](const std::string& url) -> std::optional<std::string> {
                // Noted before the check below, so a link that is not followed can still be
                // examined by the test.
                opened_.push_back(url);
                if (!follow_ || url.rfind(server_->base_url() + "/oauth/authorize?", 0) != 0) {
                    return std::nullopt;
                }
                // Strava sends the rider back to the redirect with the state it was given.
                const std::string redirect = query_value(url, "redirect_uri");
                // The port follows the last colon, and stoi stops at the first character that is
                // not a digit, so a path behind the port does no harm.
                const int port = std::stoi(redirect.substr(redirect.rfind(':') + 1));
                // The redirect is fetched before this callback returns. The app's listener must
                // already be up when the link is opened, and must answer while the app is still
                // inside this call.
                browser_replies_.push_back(
                    testing::plain_http_get(port, "/strava?state=" + query_value(url, "state") +
                                                      "&code=c0de4711&scope=read,activity:write"));
                return std::nullopt;
            };
        };
        return std::make_unique<AppHarness>(options);
    }

    // Runs one frame before every look at `done`, so the condition sees what that frame brought
    // in. It does not call advance: a test that needs time to pass does so itself.
    static bool frames_until(AppHarness& h, const std::function<bool()>& done) {
        return testing::eventually([&] {
            h.frame();
            return done();
        });
    }

    // Leaves out the first seen_ requests, those that earlier tests in the suite made.
    std::vector<Json> new_requests() const {
        auto all = server_->requests();
        return {all.begin() + static_cast<std::ptrdiff_t>(seen_), all.end()};
    }

    // Connects the active rider through the fake browser.
    void connect(AppHarness& h) {
        // Both drafts have to be in place before connect_strava(); without them no link is opened,
        // as a later test shows.
        h.app->set_strava_client_id_draft("18532");
        h.app->set_strava_client_secret_draft(kClientSecret);
        h.app->connect_strava();
        ASSERT_TRUE(frames_until(h, [&] {
            const auto& rider = h.app->config().active_profile();
            return rider.strava && rider.strava->connected;
        }));
    }

    // A free ride of 40 s, stored.
    static std::string ride_strava_40_seconds(AppHarness& h) {
        h.app->start_free_ride();
        // 160 steps of 250 ms make the 40 s, with a frame after each step so the ride moves on
        // evenly instead of in one jump.
        for (int i = 0; i < 160; ++i) {
            h.advance(250ms);
            h.frame();
        }
        h.app->end_workout_ride();
        // Each test stores a single ride, so the front one is the ride just ended.
        return h.app->rides().front().id;
    }

    static std::unique_ptr<StravaServer> server_;
    std::size_t seen_ = 0;
    std::vector<std::string> opened_;
    std::vector<testing::PlainReply> browser_replies_;
    // Set to false, the fake browser notes the link but does not go to the redirect.
    bool follow_ = true;
};

std::unique_ptr<StravaServer> StravaLinkScenario::server_;

// Follows one account from the typed fields through authorization, token exchange, upload and
// status answer to the disconnect. The order matters: the search for secrets comes after all of
// them have been in use and before the account is dropped.
TEST_F(StravaLinkScenario, ConnectedThroughTheBrowserARideGoesUpOnceAndNoSecretIsWritten) {
    testing::LogCapture log;
    auto h = harness();
    const std::string rider_id = h->app->config().active_profile().id;
    EXPECT_FALSE(h->app->strava().built_in_app());
    // The spaces are deliberate: the link and the stored account must both carry the bare 18532.
    h->app->set_strava_client_id_draft(" 18532 ");
    h->app->set_strava_client_secret_draft(kClientSecret);
    h->app->connect_strava();

    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(query_value(opened_[0], "client_id"), "18532");
    EXPECT_EQ(query_value(opened_[0], "redirect_uri").rfind("http://127.0.0.1:", 0), 0u);
    ASSERT_EQ(browser_replies_.size(), 1u);
    EXPECT_EQ(browser_replies_[0].status, 200);
    ASSERT_TRUE(frames_until(*h, [&] {
        return h->app->strava().note(h->app->config().active_profile()) ==
               std::optional<std::string>("Connected as Marianne Teutenberg");
    }));
    const auto& rider = h->app->config().active_profile();
    ASSERT_TRUE(rider.strava);
    EXPECT_EQ(*rider.strava,
              (storage::StravaAccount{true, true, "Marianne Teutenberg", "18532", false}));
    const auto token_requests = new_requests();
    // The fake browser does not fetch the authorization page from the server, so the exchange of
    // the code is the single request expected so far.
    ASSERT_EQ(token_requests.size(), 1u);
    EXPECT_EQ(token_requests[0]["form"]["code"], "c0de4711");
    EXPECT_EQ(token_requests[0]["form"]["client_secret"], kClientSecret);

    // A free ride of 40 s, stored and uploaded once.
    const std::string ride_id = ride_strava_40_seconds(*h);
    ASSERT_TRUE(frames_until(*h, [&] {
        const auto lines = h->app->upload_lines(ride_id);
        return lines == std::vector<std::string>{"Uploaded to Strava"};
    }));
    EXPECT_EQ(h->app->strava().activity_url(ride_id), "https://www.strava.com/activities/8800123");
    // A second upload would need further frames to start, so these give it the chance before the
    // count is taken.
    for (int i = 0; i < 20; ++i) h->frame();
    int uploads = 0;
    for (const auto& r : new_requests()) {
        // The list also holds the token and status requests, so uploads are picked out by method
        // and path.
        if (r["method"] == "POST" && r["path"] == "/api/v3/uploads") {
            ++uploads;
            EXPECT_EQ(r["headers"]["authorization"], "Bearer " + kAccess);
        }
    }
    EXPECT_EQ(uploads, 1);

    const std::string written = every_file_under(h->home.path());
    for (const auto& secret : {kClientSecret, kAccess, kRefresh}) {
        EXPECT_EQ(written.find(secret), std::string::npos) << secret;
        EXPECT_FALSE(log.contains(secret)) << secret;
    }
    // The authorization code is looked for in the log as well, although it has already been
    // exchanged.
    EXPECT_FALSE(log.contains("c0de4711"));

    h->app->disconnect_strava();
    EXPECT_FALSE(h->app->config().active_profile().strava);
    EXPECT_EQ(h->app->strava().note(h->app->config().active_profile()), std::nullopt);
    EXPECT_EQ(rider_id, h->app->config().active_profile().id);
}

TEST_F(StravaLinkScenario, ATokenStillRefusedAfterARefreshStopsTheUploadsUntilTheRiderReconnects) {
    auto h = harness();
    connect(*h);
    const Json refused = {{"status", 401}, {"body", R"({"message":"Authorization Error"})"}};
    // Replaced after connecting, which still needs the good token answer. From here both the
    // upload and the token request get 401, so a refresh cannot rescue the upload.
    server_->answer({{"token", {refused}}, {"upload", {refused}}});
    const std::string ride_id = ride_strava_40_seconds(*h);
    ASSERT_TRUE(frames_until(*h, [&] {
        return h->app->strava().note(h->app->config().active_profile()) ==
               std::optional<std::string>("Reconnect Strava");
    }));
    EXPECT_TRUE(h->app->config().active_profile().strava->reconnect);
    // The ride stays queued and its line says what the rider has to do; it is not reported as
    // refused by Strava.
    EXPECT_EQ(h->app->upload_lines(ride_id),
              std::vector<std::string>{"Waiting for Strava \u2014 Reconnect Strava"});
    // Later frames, even past the schedule, send nothing more.
    const auto sent = new_requests().size();
    // Ten steps of 2 h move the clock 20 h ahead, so a retry that was merely delayed would show up
    // in the count.
    for (int i = 0; i < 10; ++i) {
        h->advance(2h);
        h->frame();
    }
    EXPECT_EQ(new_requests().size(), sent);
}

TEST_F(StravaLinkScenario, WithoutTheApplicationsFieldsNothingOpens) {
    auto h = harness();
    h->app->connect_strava();
    EXPECT_TRUE(opened_.empty());
    EXPECT_EQ(h->app->strava().note(h->app->config().active_profile()),
              "Enter your application's Client ID and Client Secret first");
}

TEST_F(StravaLinkScenario, WaitingForTheBrowserCanBeCancelled) {
    follow_ = false;  // a browser that never comes back
    auto h = harness();
    h->app->set_strava_client_id_draft("18532");
    h->app->set_strava_client_secret_draft(kClientSecret);
    h->app->connect_strava();
    const auto& rider = h->app->config().active_profile();
    EXPECT_EQ(h->app->strava().note(rider), "Waiting for Strava in your browser\u2026");
    EXPECT_TRUE(h->app->strava().connecting(rider.id));
    h->app->cancel_strava_connect();
    EXPECT_FALSE(h->app->strava().connecting(rider.id));
    EXPECT_EQ(h->app->strava().note(rider), std::nullopt);
    // The listener went with the wait: the redirect finds nobody.
    ASSERT_EQ(opened_.size(), 1u);
    const std::string redirect = query_value(opened_[0], "redirect_uri");
    const int port = std::stoi(redirect.substr(redirect.rfind(':') + 1));
    // The state is the right one, so a listener still running would have no reason to turn the
    // request down for it. Status 0 is what the helper is expected to report when no HTTP answer
    // came.
    EXPECT_EQ(testing::plain_http_get(
                  port, "/strava?state=" + query_value(opened_[0], "state") + "&code=late")
                  .status,
              0);
}

}  // namespace
}  // namespace pelmora::app
