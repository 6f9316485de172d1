// A ride's way to Strava against the loopback stand-in: the multipart body (read back by the
// FIT SDK), polling until the activity exists, a duplicate, a refused token refreshed once,
// the rate limit's window, server errors and a dropped connection. The waits between polls
// are recorded, not slept.
#include "strava/send_ride.hpp"

#include "storage/fit/activity_file.hpp"
#include "support/fit_sdk.hpp"
#include "support/intervals/intervals_server.hpp"
#include "support/strava/strava_server.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace pelmora::strava {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
using testing::strava_token_answer;
using testing::strava_upload_answer;
using testing::StravaServer;

const StravaApp kSendApp{"18532", "c0ffee5ecret0f7he4pp11cat10n0000000000a"};
// The clock stands still at 08:07 UTC. The rate-limit case below relies on this when it expects a
// retry at 08:15, and the token expiry times are offsets from the same instant.
const TimePoint kSendNow = std::chrono::sys_days{std::chrono::year{2026} / 12 / 16} + 8h + 7min;
// Token expiry is held in whole seconds since the epoch, hence the conversion.
const std::int64_t kSendNowSeconds =
    std::chrono::duration_cast<std::chrono::seconds>(kSendNow.time_since_epoch()).count();
// Tokens good for another five hours.
const Tokens kFresh{"acc-fresh", "ref-fresh", kSendNowSeconds + 5 * 3600};

// A two-minute ride at 180 W, as the ride files hold it.
std::filesystem::path strava_test_ride_file(const testing::TempDir& dir) {
    using namespace std::chrono;
    const sys_seconds start = sys_days{2026y / December / 16} + 7h;
    core::RideTrack track;
    track.started_at = start;
    // Seconds run from 1 to 120, with sample k stamped k seconds after the start. The last
    // distance is 8.5 × 120 = 1020 m, which agrees with the 1.02 km in the record. The upload test
    // expects these 120 samples back as records.
    for (std::uint32_t k = 1; k <= 120; ++k) {
        core::RideSample s;
        s.second = k;
        s.at = start + seconds(k);
        s.power_w = 180;
        s.cadence_rpm = 88;
        s.speed_mps = 8.5f;
        s.distance_m = 8.5f * static_cast<float>(k);
        track.samples.push_back(s);
    }
    core::RideRecord record;
    record.id = "5d1c7e2a-3b4c-4d5e-8f60-718293a4b5c6";
    record.title = "Free Ride";
    record.started_at = core::LocalDateTime{start, 3600};
    record.duration_secs = 120;
    record.distance_km = 1.02f;
    record.avg_power_w = 180;
    record.max_power_w = 180;
    record.avg_cadence_rpm = 88;
    // The upload test expects exactly this name as the filename of the file part, so the two have
    // to change together.
    const auto path = dir / "2026-12-16_0800_Free_Ride.fit";
    testing::write_file(path, storage::fit::encode_activity(record, track));
    return path;
}

// All tests of the suite share one server, while gtest builds a new fixture for each test. A test
// first loads the server with answers, then calls send(), then reads new_requests() and waits_.
// Answers are grouped by endpoint and given in order; a single entry also serves repeated
// requests, as the polling test shows.
class StravaSend : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { server_ = std::make_unique<StravaServer>(); }
    static void TearDownTestSuite() { server_.reset(); }
    // A fatal failure here keeps the test body from running, so no test goes on against a server
    // that did not start.
    void SetUp() override {
        if (server_->failure()) GTEST_FAIL() << *server_->failure();
        // The server keeps the requests of earlier tests, so their count is noted as the starting
        // point for new_requests().
        seen_ = server_->requests().size();
        ride_ = RideToSend{"5d1c7e2a-3b4c-4d5e-8f60-718293a4b5c6", "Sweet Spot 3×10 & more",
                           strava_test_ride_file(dir_)};
    }
    // The server's own CA file is passed along so that its certificate is accepted. The short
    // limits make a hanging request fail within seconds.
    StravaSource source() const {
        StravaSource s = strava_source(server_->base_url(), server_->ca_file().string());
        s.upload_time_limit = 3s;
        s.request_time_limit = 3s;
        return s;
    }
    // Time never advances for the code under test: now() is constant, and a wait is noted and
    // returns at once. A limit on polling can therefore only show in the sum of the waits. The
    // second function captures this, so the Pacing must not outlive the fixture.
    Pacing pacing() {
        return Pacing{[] { return kSendNow; },
                      [this](std::chrono::milliseconds wait) { waits_.push_back(wait); }};
    }
    SendOutcome send(const Tokens& tokens = kFresh) {
        return send_ride(source(), kSendApp, tokens, ride_, pacing());
    }
    // Holds what arrived since SetUp. A test that sends more than once gets the requests of all
    // its sends together.
    std::vector<Json> new_requests() const {
        auto all = server_->requests();
        return {all.begin() + static_cast<std::ptrdiff_t>(seen_), all.end()};
    }
    // A request without the header gives an empty string, so the comparison fails plainly instead
    // of throwing.
    static std::string bearer(const Json& request) {
        return request["headers"].value("authorization", "");
    }

    static std::unique_ptr<StravaServer> server_;
    std::size_t seen_ = 0;
    testing::TempDir dir_;
    RideToSend ride_;
    // Every wait the sender asked for, in order. It adds up over all sends of one test and starts
    // empty in the next.
    std::vector<std::chrono::milliseconds> waits_;
};

std::unique_ptr<StravaServer> StravaSend::server_;

TEST_F(StravaSend, TheRideGoesAsAFitFileMarkedTrainerAndIsPolledUntilItsActivityExists) {
    // The upload is accepted with an id but no activity, and two status answers still lack one;
    // the third names it. That makes one upload and three polls, the four requests expected below.
    server_->answer({{"upload", {strava_upload_answer(16486788, std::nullopt, std::nullopt, 201)}},
                     {"status",
                      {strava_upload_answer(16486788, std::nullopt, std::nullopt),
                       strava_upload_answer(16486788, std::nullopt, std::nullopt),
                       strava_upload_answer(16486788, 8123456789, std::nullopt)}}});
    const SendOutcome outcome = send();
    ASSERT_TRUE(std::holds_alternative<Sent>(outcome.result));
    EXPECT_EQ(std::get<Sent>(outcome.result).activity_id, "8123456789");
    EXPECT_EQ(outcome.refreshed, std::nullopt);

    const auto requests = new_requests();
    ASSERT_EQ(requests.size(), 4u);
    const Json& upload = requests[0];
    EXPECT_EQ(upload["method"], "POST");
    EXPECT_EQ(upload["path"], "/api/v3/uploads");
    EXPECT_EQ(bearer(upload), "Bearer acc-fresh");
    // The boundary is chosen by the client, so only the part before it is fixed.
    EXPECT_EQ(upload["headers"]["content-type"].get<std::string>().rfind(
                  "multipart/form-data; boundary=", 0),
              0u);
    // Sorting the parts into a map makes their order irrelevant. The value under "file" is a path
    // where the server stored the content of the part, which is why plain fields are read from
    // disk too.
    std::map<std::string, std::string> fields;
    std::string file_part;
    for (const Json& part : upload["parts"]) {
        if (part["name"] == "file") {
            file_part = part["file"].get<std::string>();
            EXPECT_EQ(part["filename"], "2026-12-16_0800_Free_Ride.fit");
        } else {
            fields[part["name"].get<std::string>()] =
                testing::file_bytes(part["file"].get<std::string>());
        }
    }
    const std::map<std::string, std::string> expected{
        {"data_type", "fit"},
        {"name", "Sweet Spot 3×10 & more"},
        {"trainer", "1"},
        {"external_id", "5d1c7e2a-3b4c-4d5e-8f60-718293a4b5c6"}};
    // The complete map is compared, so an additional form field fails the test just as a missing
    // one does.
    EXPECT_EQ(fields, expected);
    // Checked first because the lines below open this path.
    ASSERT_FALSE(file_part.empty());
    // The bytes must arrive unchanged; decoding them afterwards shows that the file is also a
    // valid FIT activity.
    EXPECT_EQ(testing::file_bytes(file_part), testing::file_bytes(ride_.fit_file));
    const Json decoded = testing::decode_with_fit_sdk(file_part);
    EXPECT_EQ(decoded.value("isFit", false), true);
    EXPECT_EQ(decoded.value("integrity", false), true);
    EXPECT_EQ(decoded["records"].size(), 120u);

    for (std::size_t i = 1; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i]["method"], "GET");
        EXPECT_EQ(requests[i]["path"], "/api/v3/uploads/16486788");
        EXPECT_EQ(bearer(requests[i]), "Bearer acc-fresh");
    }
    // One second or more between polls, backing off.
    EXPECT_EQ(waits_, (std::vector<std::chrono::milliseconds>{1s, 2s, 4s}));
}

TEST_F(StravaSend, PollingStopsAfterTwoMinutesAndTheRideIsTriedAgainLater) {
    // The one status answer never names an activity, so only the time limit can end the polling.
    server_->answer({{"upload", {strava_upload_answer(5, std::nullopt, std::nullopt, 201)}},
                     {"status", {strava_upload_answer(5, std::nullopt, std::nullopt)}}});
    const SendOutcome outcome = send();
    ASSERT_TRUE(std::holds_alternative<Failure>(outcome.result));
    EXPECT_EQ(std::get<Failure>(outcome.result).kind, Failure::Kind::TryLater);
    std::chrono::milliseconds total{0};
    for (const auto wait : waits_) {
        EXPECT_GE(wait, 1s);
        total += wait;
    }
    // The sum must be exactly 120 s. A plain doubling from 1 s would reach 63 s after six waits
    // and 127 s after seven, so a sequence of that kind needs its waits capped or the last one cut
    // to fit.
    EXPECT_EQ(total, 120s);
    // One upload plus one status request for each wait, with no poll left out at the end.
    EXPECT_EQ(new_requests().size(), 1u + waits_.size());
}

TEST_F(StravaSend, WhatStravasProcessingSaysDecidesTheOutcome) {
    // A duplicate counts as sent, with the id of the activity that is already there, whether the
    // message gives it as plain text or inside a link. Any other processing error is a refusal
    // that carries Strava's own words and no retry time.
    const struct {
        const char* name;
        std::optional<std::string> error;
        Result<Sent> expected;
    } cases[] = {
        {"duplicate", "2026-12-16_0800_Free_Ride.fit duplicate of activity 8123400000",
         Sent{"8123400000"}},
        {"duplicate-link", "ride.fit duplicate of <a href='/activities/99'>Free Ride</a>",
         Sent{"99"}},
        {"malformed", "Improperly formatted data.",
         Failure{Failure::Kind::Refused, "Improperly formatted data.", std::nullopt}},
    };
    for (const auto& c : cases) {
        server_->answer({{"upload", {strava_upload_answer(7, std::nullopt, std::nullopt, 201)}},
                         {"status", {strava_upload_answer(7, std::nullopt, c.error)}}});
        // Compares the whole result, so the failure's reason and its absent retry time are covered
        // as well.
        EXPECT_EQ(send().result, c.expected) << c.name;
    }
}

TEST_F(StravaSend, ARefusedTokenIsRefreshedOnceAndTheNewTokensAreHandedBack) {
    // The token has five hours left, so it is the 401 that triggers the refresh, not the expiry
    // time. The second upload answer already names an activity, so no polling follows and the
    // count stays at three requests.
    server_->answer(
        {{"upload",
          {{{"status", 401}, {"body", R"({"message":"Authorization Error"})"}},
           strava_upload_answer(8, 1234, std::nullopt, 201)}},
         {"token",
          {strava_token_answer("acc-new", "ref-new", kSendNowSeconds + 6 * 3600, false)}}});
    const SendOutcome outcome = send();
    ASSERT_TRUE(std::holds_alternative<Sent>(outcome.result));
    EXPECT_EQ(std::get<Sent>(outcome.result).activity_id, "1234");
    // The new tokens come back with the outcome, because the old refresh token is no longer the
    // one to keep.
    EXPECT_EQ(outcome.refreshed, (Tokens{"acc-new", "ref-new", kSendNowSeconds + 6 * 3600}));
    const auto requests = new_requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(bearer(requests[0]), "Bearer acc-fresh");
    EXPECT_EQ(requests[1]["path"], "/oauth/token");
    EXPECT_EQ(requests[1]["form"]["refresh_token"], "ref-fresh");
    EXPECT_EQ(bearer(requests[2]), "Bearer acc-new");
}

TEST_F(StravaSend, ATokenStillRefusedAfterTheRefreshAsksTheRiderToReconnect) {
    // There is only one upload answer, so the retry with the new token meets the same 401.
    server_->answer(
        {{"upload", {{{"status", 401}, {"body", R"({"message":"Authorization Error"})"}}}},
         {"token",
          {strava_token_answer("acc-new", "ref-new", kSendNowSeconds + 6 * 3600, false)}}});
    const SendOutcome outcome = send();
    EXPECT_EQ(
        outcome.result,
        (Result<Sent>{Failure{Failure::Kind::Unauthorized, "Reconnect Strava", std::nullopt}}));
    EXPECT_EQ(new_requests().size(), 3u);  // upload, refresh, upload: no more
    // The refresh token Strava gave stays kept, even though the rider must reconnect.
    EXPECT_EQ(outcome.refreshed->refresh_token, "ref-new");
}

TEST_F(StravaSend, TokensNearTheirEndAreRefreshedBeforeTheUpload) {
    server_->answer(
        {{"token", {strava_token_answer("acc-2", "ref-2", kSendNowSeconds + 21600, false)}},
         {"upload", {strava_upload_answer(9, 4321, std::nullopt, 201)}}});
    // Ten minutes before expiry already counts as near the end, whereas the five hours of the
    // default tokens do not.
    const SendOutcome outcome = send(Tokens{"acc-old", "ref-old", kSendNowSeconds + 600});
    ASSERT_TRUE(std::holds_alternative<Sent>(outcome.result));
    const auto requests = new_requests();
    // Exactly two requests: the old access token is never tried on an upload first.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0]["path"], "/oauth/token");
    EXPECT_EQ(bearer(requests[1]), "Bearer acc-2");
    EXPECT_EQ(outcome.refreshed->refresh_token, "ref-2");
}

TEST_F(StravaSend, FailuresOfTheUploadSayWhenToTryAgain) {
    // The end of the quarter hour in which the fixed clock stands, 08:07.
    const TimePoint quarter = std::chrono::sys_days{std::chrono::year{2026} / 12 / 16} + 8h + 15min;
    // Only the rate limit yields a retry time. Its headers show the first figure over the limit
    // (101 of 100) and the second within it (356 of 1000), so the wait lasts until the next
    // quarter hour. The other two cases leave the time open.
    const struct {
        const char* name;
        Json answer;
        Failure::Kind kind;
        std::string reason_start;
        std::optional<TimePoint> retry_at;
    } cases[] = {
        {"rate-limited",
         {{"status", 429},
          {"body", R"({"message":"Rate Limit Exceeded"})"},
          {"headers", Json::array({Json::array({"X-RateLimit-Limit", "100,1000"}),
                                   Json::array({"X-RateLimit-Usage", "101,356"})})}},
         Failure::Kind::RateLimited,
         "HTTP 429: Rate Limit Exceeded",
         quarter},
        {"server-error",
         {{"status", 500}, {"body", R"({"message":"Internal Error"})"}},
         Failure::Kind::TryLater,
         "HTTP 500: Internal Error",
         std::nullopt},
        {"dropped",
         {{"drop", true}},
         Failure::Kind::TryLater,
         "Could not reach Strava: ",
         std::nullopt},
    };
    for (const auto& c : cases) {
        server_->answer({{"upload", {c.answer}}});
        const SendOutcome outcome = send();
        ASSERT_TRUE(std::holds_alternative<Failure>(outcome.result)) << c.name;
        const Failure& failure = std::get<Failure>(outcome.result);
        EXPECT_EQ(failure.kind, c.kind) << c.name;
        // Only the start is compared, since the text after "Could not reach Strava: " comes from
        // the transport.
        EXPECT_EQ(failure.reason.rfind(c.reason_start, 0), 0u) << c.name << ": " << failure.reason;
        EXPECT_EQ(failure.retry_at, c.retry_at) << c.name;
    }
}

TEST_F(StravaSend, AServerWithAnUntrustedCertificateNeverSeesTheRide) {
    // The prepared answer would make the upload succeed, so the missing CA alone decides the
    // outcome.
    server_->answer({{"upload", {strava_upload_answer(3, 3, std::nullopt, 201)}}});
    StravaSource untrusted = source();
    // Without the extra CA file, the certificate of the test server has no issuer the client
    // knows.
    untrusted.extra_ca_file.reset();
    const SendOutcome outcome = send_ride(untrusted, kSendApp, kFresh, ride_, pacing());
    ASSERT_TRUE(std::holds_alternative<Failure>(outcome.result));
    EXPECT_EQ(std::get<Failure>(outcome.result).kind, Failure::Kind::TryLater);
    // The connection ends before any HTTP request, so neither the tokens nor the ride data reach
    // the server.
    EXPECT_TRUE(new_requests().empty());
}

}  // namespace
}  // namespace pelmora::strava
