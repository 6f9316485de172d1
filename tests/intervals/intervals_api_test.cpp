// The intervals.icu client against a loopback HTTPS server of the test's own: what goes out
// (method, path, query, authentication, the multipart body) and how each kind of answer reads.
#include "intervals/intervals_api.hpp"

#include "storage/fit/activity_file.hpp"
#include "support/fit_sdk.hpp"
#include "support/intervals/intervals_server.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace pelmora::intervals {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
using testing::IntervalsServer;
using testing::ok_answer;

// This is a `std::string` because the tests build `"API_KEY:" + kKey`, and two character arrays
// cannot be added.
const std::string kKey = "4xk2s9test0key";

// Standard base64 with padding, worked out here so that the expected values do not lean on the
// client's own encoder. Three bytes become four symbols of six bits: `API` is 41 50 49 in hex,
// which splits into 16, 21, 1 and 9 and gives `QVBJ`. Empty input gives an empty string.
std::string base64_of(std::string_view bytes) {
    static constexpr char table[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Written as `i + 2 < size` because `size - 2` would wrap round to a huge number for inputs
    // shorter than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        // Without the casts a byte above 7F could be negative where `char` is signed, and its sign
        // bits would spill over the neighbouring bytes. The workout text encoded below contains
        // such bytes.
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
        for (int s : {18, 12, 6, 0}) out += table[(v >> s) & 63];
    }
    // One byte left over fills two symbols, the second padded with four zero bits: `A` gives 16
    // and 16, so `QQ==`.
    if (bytes.size() - i == 1) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += "==";
    } else if (bytes.size() - i == 2) {
        // Two bytes left over fill three symbols, the last padded with two zero bits: `AP` gives
        // 16, 21 and 0, so `QVA=`.
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// A three-minute ride at 200 W, as the ride files hold it.
std::filesystem::path api_test_ride_file(const testing::TempDir& dir) {
    using namespace std::chrono;
    // 17:00 UTC with the 3600 s offset set in the record is 18:00 local time, the 1800 in the file
    // name.
    const sys_seconds start = sys_days{2026y / December / 15} + 17h;
    core::RideTrack track;
    track.started_at = start;
    // Samples are numbered from 1, so the last one falls exactly at the end of the 180 s. It
    // stands at 9 × 180 = 1620 m, which agrees with the 1.62 km of the record; keep the two in
    // step.
    for (std::uint32_t k = 1; k <= 180; ++k) {
        core::RideSample s;
        s.second = k;
        s.at = start + seconds(k);
        s.power_w = 200;
        s.cadence_rpm = 90;
        s.speed_mps = 9.0f;
        s.distance_m = 9.0f * static_cast<float>(k);
        track.samples.push_back(s);
    }
    core::RideRecord record;
    record.id = "ride-upload-1";
    record.title = "Free Ride";
    record.started_at = core::LocalDateTime{start, 3600};
    record.duration_secs = 180;
    record.distance_km = 1.62f;
    record.avg_power_w = 200;
    record.max_power_w = 200;
    record.avg_cadence_rpm = 90;
    // The name matters as well as the content, since the upload test expects it as the file name
    // of the multipart part. The file lives in the caller's folder, so `dir` has to outlast the
    // use of the returned path.
    const auto path = dir / "2026-12-15_1800_Free_Ride.fit";
    testing::write_file(path, storage::fit::encode_activity(record, track));
    return path;
}

// All tests here share one server, whose list of requests keeps growing. Each test remembers the
// length of that list at its start and looks only at what came after, so requests of earlier tests
// do not disturb its counts.
class IntervalsApi : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { server_ = std::make_unique<IntervalsServer>(); }
    static void TearDownTestSuite() { server_.reset(); }
    void SetUp() override {
        // A fatal failure in `SetUp` keeps the test body from running, so a server that did not
        // start is reported once per test with its own reason.
        if (server_->failure()) GTEST_FAIL() << *server_->failure();
        seen_ = server_->requests().size();
    }
    // The server's certificate file goes in with the address; without it the client refuses the
    // connection, as a test below shows.
    IntervalsSource source() const {
        return intervals_source(server_->base_url(), server_->ca_file().string());
    }
    // The requests made since the test began.
    std::vector<Json> new_requests() const {
        // The list is held in one local variable, so that both iterators belong to the same
        // container.
        auto all = server_->requests();
        return {all.begin() + static_cast<std::ptrdiff_t>(seen_), all.end()};
    }

    static std::unique_ptr<IntervalsServer> server_;
    std::size_t seen_ = 0;
};

// A static data member that is not inline needs this one definition outside the class. The suite's
// set-up fills it and its tear-down empties it.
std::unique_ptr<IntervalsServer> IntervalsApi::server_;

TEST_F(IntervalsApi, TheTimeLimitsAreThirtySecondsForAnUploadAndEightForTheRest) {
    EXPECT_EQ(kUploadTimeLimit, 30s);
    EXPECT_EQ(kRequestTimeLimit, 8s);
    // With neither an address nor a certificate file given, the source falls back to the public
    // service and the two standard limits.
    const IntervalsSource plain = intervals_source(std::nullopt, std::nullopt);
    EXPECT_EQ(plain.base_url, "https://intervals.icu");
    EXPECT_EQ(plain.upload_time_limit, 30s);
    EXPECT_EQ(plain.request_time_limit, 8s);
}

TEST_F(IntervalsApi, AGoodKeyNamesTheAthleteAndGoesOnlyIntoBasicAuthentication) {
    server_->answer({{"athlete", {ok_answer({{"id", "i42"}, {"name", "Ana Ribeiro"}})}}});
    const auto result = check_key(source(), kKey);
    ASSERT_TRUE(std::holds_alternative<Athlete>(result));
    EXPECT_EQ(std::get<Athlete>(result), (Athlete{"i42", "Ana Ribeiro"}));

    const auto requests = new_requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["method"], "GET");
    // The path holds 0 in place of an athlete id, as the client has only the key at this point;
    // the `i42` in the result comes from the body of the answer.
    EXPECT_EQ(requests[0]["path"], "/api/v1/athlete/0");
    EXPECT_EQ(requests[0]["query"], "");
    // Basic authentication is the base64 of user and password joined by a colon. The user is the
    // fixed word `API_KEY` and the password is the rider's key.
    EXPECT_EQ(requests[0]["headers"]["authorization"], "Basic " + base64_of("API_KEY:" + kKey));
    EXPECT_EQ(requests[0]["query"].get<std::string>().find(kKey), std::string::npos);
}

TEST_F(IntervalsApi, AKeyCheckFailureSaysWhatTheServerSaid) {
    // Status 401 and 403 blame the key, while 503 and an unreadable success are worth another try.
    // The reason takes the `error` member of a JSON body or a short plain text, but HTML is left
    // out, so the 503 shows its status alone.
    const struct {
        const char* name;
        Json answer;
        ApiFailure expected;
    } cases[] = {
        {"refused",
         {{"status", 401}, {"body", R"({"status":401,"error":"Unauthorized"})"}},
         {ApiFailure::Kind::KeyRefused, "HTTP 401: Unauthorized", std::nullopt}},
        {"forbidden",
         {{"status", 403}, {"body", "Access denied"}},
         {ApiFailure::Kind::KeyRefused, "HTTP 403: Access denied", std::nullopt}},
        {"server-error",
         {{"status", 503}, {"body", "<html>busy</html>"}},
         {ApiFailure::Kind::TryLater, "HTTP 503", std::nullopt}},
        {"not-json",
         ok_answer("just text"),
         {ApiFailure::Kind::TryLater,
          "intervals.icu sent an answer Torvel cannot read (not a JSON object)", std::nullopt}},
    };
    for (const auto& c : cases) {
        server_->answer({{"athlete", {c.answer}}});
        const auto result = check_key(source(), kKey);
        ASSERT_TRUE(std::holds_alternative<ApiFailure>(result)) << c.name;
        EXPECT_EQ(std::get<ApiFailure>(result), c.expected) << c.name;
    }
}

TEST_F(IntervalsApi, TheUploadSendsTheRideFileAsMultipartWithItsTitleAndId) {
    testing::TempDir dir;
    const auto fit = api_test_ride_file(dir);
    server_->answer({{"upload", {ok_answer({{"id", "i987"}, {"icu_athlete_id", "i42"}})}}});
    const auto result = upload_ride(source(), kKey, "Sweet Spot 3×10 & more",
                                    "0f8e2c1a-1b2c-4d3e-8f90-a1b2c3d4e5f6", fit);
    ASSERT_TRUE(std::holds_alternative<Uploaded>(result));
    EXPECT_EQ(std::get<Uploaded>(result).activity_id, "i987");

    const auto requests = new_requests();
    ASSERT_EQ(requests.size(), 1u);
    const Json& r = requests[0];
    EXPECT_EQ(r["method"], "POST");
    EXPECT_EQ(r["path"], "/api/v1/athlete/0/activities");
    // The title is encoded byte by byte: `×` is the two bytes C3 97 in UTF-8, and a space becomes
    // `%20`. A bare `&` would end the `name` value early, so it must go out as `%26`.
    EXPECT_EQ(r["query"],
              "name=Sweet%20Spot%203%C3%9710%20%26%20more&external_id=0f8e2c1a-1b2c-4d3e-8f90-"
              "a1b2c3d4e5f6");
    EXPECT_EQ(r["headers"]["authorization"], "Basic " + base64_of("API_KEY:" + kKey));
    // `rfind` with position 0 looks only at the start of the text, so this checks the prefix and
    // leaves the boundary open.
    EXPECT_EQ(
        r["headers"]["content-type"].get<std::string>().rfind("multipart/form-data; boundary=", 0),
        0u);
    ASSERT_EQ(r["parts"].size(), 1u);
    const Json& part = r["parts"][0];
    EXPECT_EQ(part["name"], "file");
    EXPECT_EQ(part["filename"], "2026-12-15_1800_Free_Ride.fit");
    // The `file` member is the path of a file holding the part as it was received, and it must
    // match the ride file byte for byte.
    EXPECT_EQ(testing::file_bytes(part["file"].get<std::string>()), testing::file_bytes(fit));

    const Json decoded = testing::decode_with_fit_sdk(part["file"].get<std::string>());
    // `value` returns the given false when the member is missing, so an incomplete answer from the
    // decoder fails the check instead of passing it.
    EXPECT_EQ(decoded.value("isFit", false), true);
    EXPECT_EQ(decoded.value("integrity", false), true);
    EXPECT_EQ(decoded["records"].size(), 180u);
}

TEST_F(IntervalsApi, AnUploadThatFailsSaysWhetherToTryAgain) {
    testing::TempDir dir;
    const auto fit = api_test_ride_file(dir);
    // Only this copy gets the shorter limit. It must stay well below the 4 s delay of the slow
    // case, or that case would no longer time out.
    IntervalsSource quick = source();
    quick.upload_time_limit = 1500ms;  // the slow server outlasts it
    const struct {
        const char* name;
        Json answer;
        ApiFailure::Kind kind;
        std::string reason_start;
        std::optional<std::chrono::seconds> retry_after;
    } cases[] = {
        {"server-error", {{"status", 500}}, ApiFailure::Kind::TryLater, "HTTP 500", std::nullopt},
        {"rate-limited",
         {{"status", 429}, {"headers", Json::array({Json::array({"Retry-After", "120"})})}},
         ApiFailure::Kind::TryLater,
         "HTTP 429",
         120s},
        {"rate-limited-for-ever",
         {{"status", 429}, {"headers", Json::array({Json::array({"Retry-After", "99999999"})})}},
         ApiFailure::Kind::TryLater,
         "HTTP 429",
         86400s},
        {"refused", {{"status", 401}}, ApiFailure::Kind::KeyRefused, "HTTP 401", std::nullopt},
        // The rider reads short reasons, not the HTTP library's words.
        {"dropped",
         {{"drop", true}},
         ApiFailure::Kind::TryLater,
         "Could not reach intervals.icu: the connection dropped",
         std::nullopt},
        {"slow",
         {{"delay", 4}, {"status", 200}},
         ApiFailure::Kind::TryLater,
         "Could not reach intervals.icu: no answer in time",
         std::nullopt},
    };
    for (const auto& c : cases) {
        server_->answer({{"upload", {c.answer}}});
        const auto started = std::chrono::steady_clock::now();
        const auto result = upload_ride(quick, kKey, "Free Ride", "ride-1", fit);
        ASSERT_TRUE(std::holds_alternative<ApiFailure>(result)) << c.name;
        const auto& failure = std::get<ApiFailure>(result);
        EXPECT_EQ(failure.kind, c.kind) << c.name;
        // Only the start of the reason is compared, and the full text is printed when it does not
        // match.
        EXPECT_EQ(failure.reason.rfind(c.reason_start, 0), 0u) << c.name << ": " << failure.reason;
        // A wait named by the server is passed on as it is when reasonable, 120 s here, but held
        // to one day: 99999999 s becomes 86400 s. Without such a header the field stays empty.
        EXPECT_EQ(failure.retry_after, c.retry_after) << c.name;
        // The slow case should give up at about 1.5 s. Waiting for the 4 s answer would break this
        // bound, so it proves the limit is applied.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 3500ms) << c.name;
    }
}

TEST_F(IntervalsApi, AServerWhoseCertificateIsNotTrustedGetsNothing) {
    server_->answer({{"athlete", {ok_answer({{"id", "i42"}, {"name", "Ana"}})}}});
    // Everything is as in the good case except that no certificate file is given, so that
    // difference alone must cause the refusal.
    const auto result = check_key(intervals_source(server_->base_url(), std::nullopt), kKey);
    ASSERT_TRUE(std::holds_alternative<ApiFailure>(result));
    EXPECT_EQ(std::get<ApiFailure>(result).reason,
              "Could not reach intervals.icu: the server's certificate could not be trusted");
    // The handshake fails before any HTTP is sent, so the server sees no request and the key is
    // not handed over.
    EXPECT_TRUE(new_requests().empty());
}

TEST_F(IntervalsApi, PlannedWorkoutsComeAsZwoFilesForTheWeek) {
    const std::string zwo =
        "<workout_file><name>Über 4×8</name><workout><SteadyState Duration=\"600\" "
        "Power=\"0.6\"/></workout></workout_file>";
    // Of these four events only the first is usable. The others have text that does not decode, no
    // workout at all, and an id with path characters in it.
    const Json events = Json::array({
        {{"id", 101},
         {"start_date_local", "2026-12-16T00:00:00"},
         {"name", "Über 4×8 — Ana"},
         {"type", "Ride"},
         {"workout_filename", "a.zwo"},
         {"workout_file_base64", base64_of(zwo)}},
        {{"id", 102},
         {"start_date_local", "2026-12-17T00:00:00"},
         {"name", "Broken"},
         {"workout_file_base64", "@@not base64@@"}},
        {{"id", 103}, {"start_date_local", "2026-12-18T00:00:00"}, {"name", "No file"}},
        {{"id", "../x"},
         {"start_date_local", "2026-12-18T00:00:00"},
         {"name", "Bad id"},
         {"workout_file_base64", base64_of(zwo)}},
    });
    server_->answer({{"events", {ok_answer(events)}}});
    const auto result = fetch_planned(source(), kKey, "2026-12-16", "2026-12-22");
    ASSERT_TRUE(std::holds_alternative<std::vector<PlannedEvent>>(result));
    const auto& planned = std::get<std::vector<PlannedEvent>>(result);
    // Unusable events are left out one by one; they neither fail the fetch nor take the good one
    // with them.
    ASSERT_EQ(planned.size(), 1u);
    // The numeric id becomes text, the start is cut to its date, and the workout is the decoded
    // file with its non-ASCII letters intact.
    EXPECT_EQ(planned[0], (PlannedEvent{"101", "2026-12-16", "Über 4×8 — Ana", zwo}));

    const auto requests = new_requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["method"], "GET");
    EXPECT_EQ(requests[0]["path"], "/api/v1/athlete/0/events");
    EXPECT_EQ(requests[0]["query"],
              "category=WORKOUT&ext=zwo&resolve=true&oldest=2026-12-16&newest=2026-12-22");

    // A week without workouts is a success with an empty list, not a failure.
    server_->answer({{"events", {ok_answer(Json::array())}}});
    const auto empty = fetch_planned(source(), kKey, "2026-12-16", "2026-12-22");
    ASSERT_TRUE(std::holds_alternative<std::vector<PlannedEvent>>(empty));
    EXPECT_TRUE(std::get<std::vector<PlannedEvent>>(empty).empty());
}

}  // namespace
}  // namespace pelmora::intervals
