// The update check against real HTTPS servers on loopback, with a CA made by the test.
#include "update/update_check.hpp"

#include "support/update/manifest_server.hpp"
#include "support/update/update_offer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace pelmora::update {
namespace {

using testing::ManifestServer;
using testing::offer;

// Builds a manifest by splicing raw JSON into two places. The text in extra_latest lands inside
// the latest object after its last key, so it must begin with a comma; the text in extra lands
// before the latest key at the top level, so it must end with one.
std::string manifest_json(std::string_view latest_version, std::string_view extra_latest = "",
                          std::string_view extra = "") {
    return R"({"app": "torvel", )" + std::string(extra) + R"("latest": {"version": ")" +
           std::string(latest_version) +
           R"(", "released_at": "2026-05-01", "download_url": "https://example.test/dl")" +
           std::string(extra_latest) + "}}";
}

// Lets a test match on message text without first checking which alternative came back. Any result
// other than Failed yields a placeholder that matches none of the expected prefixes, so an
// unexpected success fails the assertion and is readable in the output.
std::string message_of(const UpdateCheckResult& result) {
    if (auto* failed = std::get_if<Failed>(&result)) return failed->message;
    return "(no failure)";
}

// One server is started for the whole suite and shared by its tests, so bodies are served under a
// different file name in each test and table row to keep them from replacing one another. If the
// server reports a failure, the fatal failure in SetUp makes googletest skip the test body.
class CheckForUpdate : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { server_ = std::make_unique<ManifestServer>(); }
    static void TearDownTestSuite() { server_.reset(); }
    void SetUp() override {
        if (server_->failure()) GTEST_FAIL() << *server_->failure();
    }

    // Adds the test CA to the source, which the server's certificate needs in order to be
    // accepted.
    UpdateSource trusting(std::string url) const {
        return update_source(std::move(url), server_->ca_file().string());
    }
    UpdateCheckResult check(const std::string& url, const std::string& current = "0.1.3") const {
        return check_for_update(current, trusting(url));
    }

    static std::unique_ptr<ManifestServer> server_;
};

std::unique_ptr<ManifestServer> CheckForUpdate::server_;

TEST_F(CheckForUpdate, TheEdgeCasesOfTheVersionPolicy) {
    using R = UpdateReason;
    // The minimum is judged apart from the latest release: with 0.1.3 running and 0.1.3 on offer,
    // a minimum of 0.2.0 still makes the result Required. The required flag, in contrast, counts
    // only when the offered version is newer. Pre-releases sort below their release, so
    // 0.1.4-beta.1 is an update to 0.1.3, 0.1.3-beta.1 is not, and 0.1.3-rc.1 is offered 0.1.3.
    // Versions need three parts and no leading v.
    const struct {
        const char* name;
        std::string body;
        const char* current;
        UpdateCheckResult expected;
    } cases[] = {
        {"optional", manifest_json("0.1.4"), "0.1.3",
         Available{offer("0.1.4", false, R::Optional)}},
        {"marked", manifest_json("0.1.4", R"(, "required": true)"), "0.1.3",
         Required{offer("0.1.4", true, R::MarkedRequired)}},
        {"below-minimum", manifest_json("0.1.3", "", R"("minimum_version": "0.2.0", )"), "0.1.3",
         Required{offer("0.1.3", true, R::BelowMinimum)}},
        {"equal-required", manifest_json("0.1.3", R"(, "required": true)"), "0.1.3", UpToDate{}},
        {"newer-beta", manifest_json("0.1.4-beta.1"), "0.1.3",
         Available{offer("0.1.4-beta.1", false, R::Optional)}},
        {"our-beta", manifest_json("0.1.3-beta.1"), "0.1.3", UpToDate{}},
        {"from-rc", manifest_json("0.1.3"), "0.1.3-rc.1",
         Available{offer("0.1.3", false, R::Optional)}},
        {"two-part-minimum", manifest_json("0.1.4", "", R"("minimum_version": "1.0", )"), "0.1.3",
         Failed{"Invalid minimum version"}},
        {"v-prefixed", manifest_json("v0.1.4"), "0.1.3", Failed{"Invalid manifest version"}},
        {"bad-local", manifest_json("0.1.4"), "0.1", Failed{"Invalid local version"}},
    };
    for (const auto& c : cases) {
        const std::string url = server_->serve(std::string(c.name) + ".json", c.body);
        EXPECT_EQ(check(url, c.current), c.expected) << c.name << ": " << message_of(check(url));
    }
}

TEST_F(CheckForUpdate, AManifestWithoutLatestIsInvalid) {
    const auto url = server_->serve("no-latest.json", R"({"app": "torvel"})");
    // The expected value is wrapped in the result type because comparing variants does not convert
    // a bare Failed on its own.
    EXPECT_EQ(check(url),
              UpdateCheckResult(Failed{"Invalid update manifest (missing field `latest`)"}));
    const auto html = server_->serve("html.json", "<html>moved</html>");
    // Only the start is compared, since the rest is the JSON parser's wording.
    EXPECT_TRUE(message_of(check(html)).starts_with("Invalid update manifest (")) << html;
}

TEST_F(CheckForUpdate, AStatusOtherThan200IsReportedWithItsCode) {
    // 204 is a success code in HTTP, but it carries no manifest, so it is reported like the error
    // codes.
    EXPECT_EQ(check(server_->url("status/204")),
              UpdateCheckResult(Failed{"Update server returned HTTP 204"}));
    EXPECT_EQ(check(server_->url("status/500")),
              UpdateCheckResult(Failed{"Update server returned HTTP 500"}));
    EXPECT_EQ(check(server_->url("files/missing.json")),
              UpdateCheckResult(Failed{"Update server returned HTTP 404"}));
}

TEST_F(CheckForUpdate, RedirectsAreFollowed) {
    // The same file is then requested through the redirect path, so getting the 0.2.0 offer shows
    // that the check ended up at the manifest.
    server_->serve("redirected.json", manifest_json("0.2.0"));
    EXPECT_EQ(check(server_->url("redirect/files/redirected.json")),
              UpdateCheckResult(Available{offer("0.2.0", false, UpdateReason::Optional)}));
}

TEST_F(CheckForUpdate, ABodyOverOneMebibyteIsAnInvalidManifest) {
    // The reason in parentheses is the manifest reader's own size error, wrapped in the same
    // prefix as a parse error.
    EXPECT_EQ(check(server_->url("large/200")),
              UpdateCheckResult(Failed{"Invalid update manifest (body is larger than 1 MiB)"}));
    // The status still comes first.
    EXPECT_EQ(check(server_->url("large/500")),
              UpdateCheckResult(Failed{"Update server returned HTTP 500"}));
}

TEST_F(CheckForUpdate, ACertificateOurCaDidNotSignIsRefused) {
    // The manifest demands an update to 9.0.0, so accepting this server's answer would produce a
    // Required result and message_of would return its placeholder instead of a connection error.
    server_->serve("rogue.json", manifest_json("9.0.0", R"(, "required": true)"));
    const std::string message = message_of(check(server_->rogue_url("files/rogue.json")));
    EXPECT_TRUE(message.starts_with("Could not reach update server (")) << message;
    EXPECT_TRUE(message.ends_with(")")) << message;
    // Without the test's CA even the good server is a stranger.
    const std::string url = server_->serve("plain.json", manifest_json("0.1.4"));
    EXPECT_TRUE(message_of(check_for_update("0.1.3", update_source(url, std::nullopt)))
                    .starts_with("Could not reach update server ("));
}

TEST_F(CheckForUpdate, OnlyHttpsIsSpoken) {
    const std::string message = message_of(check("http://127.0.0.1:1/release/manifest.json"));
    EXPECT_TRUE(message.starts_with("Could not reach update server (")) << message;
}

TEST_F(CheckForUpdate, AnUnreadableCaFileIsAFailureToReachTheServer) {
    const auto url = server_->serve("ca.json", manifest_json("0.1.4"));
    // An unreadable CA file ends the check instead of being passed over in favour of the system's
    // certificates, and the message names the path so that the setting can be corrected.
    EXPECT_EQ(check_for_update("0.1.3", update_source(url, "/nonexistent/ca.pem")),
              UpdateCheckResult(Failed{
                  "Could not reach update server (cannot read CA file /nonexistent/ca.pem)"}));
}

// The one slow test: the server answers after 10 s, the check gives up at 8 s.
TEST_F(CheckForUpdate, AServerThatAnswersAfterTenSecondsTimesOut) {
    server_->serve("slow.json", manifest_json("0.1.4"));
    // A steady clock keeps a change of the system time from distorting the measured wait.
    const auto start = std::chrono::steady_clock::now();
    const std::string message = message_of(check(server_->url("slow/10/files/slow.json")));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(message.starts_with("Could not reach update server (")) << message;
    EXPECT_NE(message.find("timed out"), std::string::npos) << message;
    EXPECT_TRUE(message.ends_with(")")) << message;
    // The lower bound leaves 100 ms of slack below the 8 s limit and shows that the check did not
    // fail early for some other reason. The upper bound stays 200 ms short of the server's answer,
    // so a check that simply waited for it would fail.
    EXPECT_GE(took, std::chrono::milliseconds(7900));
    EXPECT_LT(took, std::chrono::milliseconds(9800));  // the answer comes at 10 s
}

TEST(UpdateSource, TheBuildsServerUnlessTheEnvironmentNamesAnother) {
    const UpdateSource built_in = update_source(std::nullopt, std::nullopt);
    // Only the scheme and the path are fixed here, which leaves the host free to change.
    EXPECT_TRUE(built_in.manifest_url.starts_with("https://")) << built_in.manifest_url;
    EXPECT_TRUE(built_in.manifest_url.ends_with("/release/manifest.json"));
    EXPECT_FALSE(built_in.extra_ca_file);
    EXPECT_EQ(update_source("", ""), built_in);
    // The parentheses around the expected value are needed because the preprocessor would
    // otherwise split the macro's arguments at the comma inside the braces.
    EXPECT_EQ(update_source("https://127.0.0.1:8443/m.json", "/tmp/ca.pem"),
              (UpdateSource{"https://127.0.0.1:8443/m.json", "/tmp/ca.pem"}));
}

TEST(CurrentVersion, IsTheProjectVersion) {
    // This literal has to be raised together with the project version. The 0.1.3 used as the
    // default in the fixture is separate and need not follow it.
    EXPECT_STREQ(kCurrentVersion, "0.1.3");
}

}  // namespace
}  // namespace pelmora::update
