// The Strava client against a loopback HTTPS stand-in written from Strava's documentation:
// the authorization link, the token exchange and refresh, and what each answer means.
#include "strava/strava_api.hpp"

#include "support/strava/strava_server.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace pelmora::strava {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
using testing::StravaServer;

const StravaApp kApp{"18532", "c0ffee5ecret0f7he4pp11cat10n0000000000a"};

// The query of a link as name → value, decoded.
std::map<std::string, std::string> query_of(const std::string& url) {
    // Splits the part after the question mark at each ampersand and then at the first equals sign,
    // and decodes both halves. A name that occurs twice keeps its last value.
    std::map<std::string, std::string> out;
    const auto start = url.find('?');
    // A link without a query gives an empty map, which then differs from the expected one.
    if (start == std::string::npos) return out;
    std::string rest = url.substr(start + 1);
    auto decode = [](const std::string& text) {
        std::string plain;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // An escape needs two characters after the percent sign: in "a%20" the sign is at
            // index 1 of 4, so index 3 still exists. A percent sign too close to the end is copied
            // as it is.
            if (text[i] == '%' && i + 2 < text.size()) {
                plain += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                // In a form-encoded query a plus sign stands for a space.
                plain += text[i] == '+' ? ' ' : text[i];
            }
        }
        return plain;
    };
    std::size_t at = 0;
    // For "a=1&b=2", of length 7, the first pair ends at 3 and the second starts at 4 and ends at
    // 7. Then at becomes 8 and the loop stops. Because the bound is inclusive, a trailing
    // ampersand adds an entry with an empty name, which the comparison would reveal.
    while (at <= rest.size()) {
        const auto end = std::min(rest.find('&', at), rest.size());
        const std::string pair = rest.substr(at, end - at);
        const auto eq = pair.find('=');
        // Splitting comes before decoding, so an escaped & or = inside a value does not cut it.
        // Without an equals sign, substr takes the whole pair as the name.
        out[decode(pair.substr(0, eq))] =
            eq == std::string::npos ? "" : decode(pair.substr(eq + 1));
        at = end + 1;
    }
    return out;
}

TEST(StravaAuthorizeLink, CarriesEveryParameterStravaAsksFor) {
    // With neither a base address nor a CA file given, the source falls back to Strava's public
    // site.
    const StravaSource strava = strava_source(std::nullopt, std::nullopt);
    EXPECT_EQ(strava.base_url, "https://www.strava.com");
    const std::string url =
        authorize_url(strava, "18532", "http://127.0.0.1:43117/strava", "q8Zr2kX0-a_b");
    EXPECT_EQ(url.rfind("https://www.strava.com/oauth/authorize?", 0), 0u) << url;
    const std::map<std::string, std::string> expected{
        {"client_id", "18532"},           {"redirect_uri", "http://127.0.0.1:43117/strava"},
        {"response_type", "code"},        {"approval_prompt", "auto"},
        {"scope", "activity:write,read"}, {"state", "q8Zr2kX0-a_b"},
    };
    // The decoded maps are compared whole, so the order of the parameters and the choice of
    // escapes are free, but an extra parameter is not.
    EXPECT_EQ(query_of(url), expected);

    // The base address ends in a slash here, and the link must not end up with two.
    const StravaSource local = strava_source("https://127.0.0.1:9/", "/tmp/ca.pem");
    EXPECT_EQ(authorize_url(local, "1", "http://127.0.0.1:1/strava", "s")
                  .rfind("https://127.0.0.1:9/oauth/authorize?", 0),
              0u);
    EXPECT_EQ(local.extra_ca_file, "/tmp/ca.pem");
}

TEST(StravaRateWindow, IsTheNextQuarterHour) {
    const TimePoint day = std::chrono::sys_days{std::chrono::year{2026} / 12 / 16};
    // Times are offsets from midnight. A moment exactly on a boundary moves on to the next one
    // (08:15 gives 08:30), and the last second of the day carries over into the next day, as 24 h.
    const struct {
        std::chrono::seconds now;
        std::chrono::minutes next;
    } cases[] = {{8h + 0min, 8h + 15min},
                 {8h + 14min + 59s, 8h + 15min},
                 {8h + 15min, 8h + 30min},
                 {8h + 44min + 1s, 8h + 45min},
                 {23h + 59min + 59s, 24h + 0min}};
    for (const auto& c : cases) {
        EXPECT_EQ(next_quarter_hour(day + c.now), day + c.next) << c.now.count();
    }
}

TEST(StravaDuplicate, IsRecognisedWithTheActivityItNames) {
    EXPECT_TRUE(is_duplicate_error("ride.fit duplicate of activity 8123456789"));
    EXPECT_EQ(duplicate_activity("ride.fit duplicate of activity 8123456789"), "8123456789");
    EXPECT_TRUE(
        is_duplicate_error("ride.fit duplicate of <a href='/activities/77'>Morning Ride</a>"));
    // The id has to come from the path of the link, since the link text holds only the activity's
    // title.
    EXPECT_EQ(duplicate_activity("ride.fit duplicate of <a href='/activities/77'>Ride</a>"), "77");
    EXPECT_FALSE(is_duplicate_error("Improperly formatted data."));
}

// Calls the token functions directly against a server shared by the suite. Each test sets the
// token answer before its call, and new_requests() then shows only what this test caused.
class StravaTokens : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { server_ = std::make_unique<StravaServer>(); }
    static void TearDownTestSuite() { server_.reset(); }
    void SetUp() override {
        if (server_->failure()) GTEST_FAIL() << *server_->failure();
        // Requests of earlier tests stay in the server's list; this marks where the current test
        // begins.
        seen_ = server_->requests().size();
    }
    StravaSource source() const {
        return strava_source(server_->base_url(), server_->ca_file().string());
    }
    std::vector<Json> new_requests() const {
        auto all = server_->requests();
        return {all.begin() + static_cast<std::ptrdiff_t>(seen_), all.end()};
    }
    static std::unique_ptr<StravaServer> server_;
    std::size_t seen_ = 0;
};

std::unique_ptr<StravaServer> StravaTokens::server_;

TEST_F(StravaTokens, TheCodeIsExchangedForTokensAndTheAthletesName) {
    // The last argument decides whether the answer includes the athlete. It is true for the code
    // exchange and false for the refresh below.
    server_->answer(
        {{"token", {testing::strava_token_answer("acc-1", "ref-1", 1781600000, true)}}});
    const auto result = exchange_code(source(), kApp, "9f3c0de");
    ASSERT_TRUE(std::holds_alternative<Grant>(result));
    const Grant& grant = std::get<Grant>(result);
    EXPECT_EQ(grant.tokens, (Tokens{"acc-1", "ref-1", 1781600000}));
    EXPECT_EQ(grant.athlete, (Athlete{"Marianne", "Teutenberg"}));

    const auto requests = new_requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["method"], "POST");
    EXPECT_EQ(requests[0]["path"], "/oauth/token");
    EXPECT_EQ(requests[0]["query"], "");  // the secret travels in the body only
    const Json expected = {{"client_id", "18532"},
                           {"client_secret", kApp.client_secret},
                           {"code", "9f3c0de"},
                           {"grant_type", "authorization_code"}};
    // The whole form is compared, so nothing beyond these four fields may be sent.
    EXPECT_EQ(requests[0]["form"], expected);
}

TEST_F(StravaTokens, ARefreshGivesNewTokensAndTheNewRefreshTokenIsTheOneKept) {
    server_->answer(
        {{"token", {testing::strava_token_answer("acc-2", "ref-2", 1781621600, false)}}});
    const auto result = refresh_tokens(source(), kApp, "ref-1");
    ASSERT_TRUE(std::holds_alternative<Grant>(result));
    EXPECT_EQ(std::get<Grant>(result).tokens, (Tokens{"acc-2", "ref-2", 1781621600}));
    // The refresh answer names no athlete, and that is reported as absent, not as an athlete with
    // empty names.
    EXPECT_EQ(std::get<Grant>(result).athlete, std::nullopt);
    const auto requests = new_requests();
    ASSERT_EQ(requests.size(), 1u);
    const Json expected = {{"client_id", "18532"},
                           {"client_secret", kApp.client_secret},
                           {"grant_type", "refresh_token"},
                           {"refresh_token", "ref-1"}};
    EXPECT_EQ(requests[0]["form"], expected);
}

TEST_F(StravaTokens, ATokenRequestThatFailsSaysWhetherToConnectAgain) {
    // A 400 or 401 means the grant itself was turned down, so the rider must connect again. A
    // server error, an answer without tokens or a dropped connection leaves the grant open and is
    // worth another try. In the first case the reason joins the message with the resource, field
    // and code of the error entry.
    const struct {
        const char* name;
        Json answer;
        Failure::Kind kind;
        std::string reason_start;
    } cases[] = {
        {"bad-code",
         {{"status", 400},
          {"body",
           R"({"message":"Bad Request","errors":[{"resource":"AuthorizationCode","field":"code","code":"invalid"}]})"}},
         Failure::Kind::Unauthorized,
         "HTTP 400: Bad Request AuthorizationCode code invalid"},
        {"unauthorized",
         {{"status", 401}, {"body", R"({"message":"Authorization Error","errors":[]})"}},
         Failure::Kind::Unauthorized,
         "HTTP 401: Authorization Error"},
        {"server",
         {{"status", 502}, {"body", "<html>bad gateway</html>"}},
         Failure::Kind::TryLater,
         "HTTP 502"},
        {"no-tokens",
         {{"status", 200}, {"body", R"({"token_type":"Bearer"})"}},
         Failure::Kind::TryLater,
         "Strava sent a token answer without usable tokens"},
        {"dropped", {{"drop", true}}, Failure::Kind::TryLater, "Could not reach Strava: "},
    };
    for (const auto& c : cases) {
        // Replaces the token answer for each case, so every refresh meets exactly the failure its
        // row describes.
        server_->answer({{"token", {c.answer}}});
        const auto result = refresh_tokens(source(), kApp, "ref-1");
        ASSERT_TRUE(std::holds_alternative<Failure>(result)) << c.name;
        const Failure& failure = std::get<Failure>(result);
        EXPECT_EQ(failure.kind, c.kind) << c.name;
        EXPECT_EQ(failure.reason.rfind(c.reason_start, 0), 0u) << c.name << ": " << failure.reason;
        // The reason carries text from the server or the transport, so it is searched for the
        // secret that went out with the request.
        EXPECT_EQ(failure.reason.find(kApp.client_secret), std::string::npos) << c.name;
    }
}

TEST_F(StravaTokens, AServerWithAnUntrustedCertificateIsNotAskedAnything) {
    // A usable token answer is ready, so the exchange would succeed if the client got past the
    // certificate.
    server_->answer(
        {{"token", {testing::strava_token_answer("acc-1", "ref-1", 1781600000, true)}}});
    const StravaSource untrusted = strava_source(server_->base_url(), std::nullopt);
    const auto result = exchange_code(untrusted, kApp, "9f3c0de");
    ASSERT_TRUE(std::holds_alternative<Failure>(result));
    EXPECT_EQ(std::get<Failure>(result).kind, Failure::Kind::TryLater);
    // A failed handshake is reported like any other connection failure, with TryLater and not with
    // a demand to connect again.
    EXPECT_EQ(std::get<Failure>(result).reason.rfind("Could not reach Strava: ", 0), 0u);
    EXPECT_TRUE(new_requests().empty());  // the handshake failed before any request
}

}  // namespace
}  // namespace pelmora::strava
