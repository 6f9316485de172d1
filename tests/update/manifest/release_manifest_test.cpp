/*
 * Feeds JSON text to read_release_manifest, which returns either a filled manifest or an error
 * with a message. Two helpers unwrap that result and report a test failure when the other
 * alternative comes back, so the tests can compare plain values. The cases go from accepted
 * documents through missing, mistyped and repeated keys to text that is not a single JSON
 * document, and end at the size limit. The error wording is part of what is checked, because the
 * update check shows it to the user inside its own message.
 */
#include "update/manifest/release_manifest.hpp"

#include <gtest/gtest.h>

namespace pelmora::update {
namespace {

// An unexpected error is recorded without stopping the test, and a default manifest is returned,
// so the comparisons that follow may fail as well. The first failure, which prints the reader's
// message and the body, is the one to look at.
ReleaseManifest read_ok(std::string_view body) {
    auto read = read_release_manifest(body);
    if (auto* error = std::get_if<ManifestError>(&read)) {
        ADD_FAILURE() << error->message << "\n" << body;
        return {};
    }
    return std::get<ReleaseManifest>(read);
}

// The counterpart of read_ok: an accepted body is recorded as a failure, and the empty text
// returned then also fails the callers' checks for a message.
std::string read_error(std::string_view body) {
    auto read = read_release_manifest(body);
    if (auto* error = std::get_if<ManifestError>(&read)) return error->message;
    ADD_FAILURE() << "accepted: " << body;
    return {};
}

TEST(ReleaseManifest, ReadsEveryKey) {
    const ReleaseManifest m = read_ok(R"({
        "app": "torvel",
        "latest": {"version": "0.2.0", "build": 42, "released_at": "2026-05-01",
                   "download_url": "https://example.test/torvel-0.2.0.deb",
                   "notes": "Faster charts", "required": true},
        "minimum_version": "0.1.0",
        "releases": [{"version": "0.2.0", "released_at": "2026-05-01",
                      "download_url": "https://example.test/a"}]
    })");
    EXPECT_EQ(m.app, "torvel");
    EXPECT_EQ(m.latest,
              (LatestRelease{"0.2.0", 42u, "2026-05-01", "https://example.test/torvel-0.2.0.deb",
                             "Faster charts", true}));
    EXPECT_EQ(m.minimum_version, "0.1.0");
    EXPECT_EQ(m.releases,
              (std::vector<ReleaseEntry>{{"0.2.0", "2026-05-01", "https://example.test/a"}}));
}

TEST(ReleaseManifest, OptionalKeysMayBeAbsentOrNullAndUnknownKeysAreIgnored) {
    // Null stands for absent in build, notes and minimum_version, while required falls back to
    // false when left out. Unknown keys are skipped at both levels whatever their type. The
    // placeholder date and link are accepted too, so the reader checks types and leaves the format
    // of these texts alone.
    const ReleaseManifest m = read_ok(R"({"app": "torvel", "channel": {"x": [1, 2]},
        "latest": {"version": "0.1.4", "released_at": "x", "download_url": "u",
                   "build": null, "notes": null, "size": 12, "sha256": "00"},
        "minimum_version": null})");
    EXPECT_EQ(m.latest, (LatestRelease{"0.1.4", std::nullopt, "x", "u", std::nullopt, false}));
    EXPECT_FALSE(m.minimum_version);
    EXPECT_TRUE(m.releases.empty());
}

TEST(ReleaseManifest, RefusesMissingKeysAndWrongTypes) {
    // A complete latest object, spliced into the cases whose fault lies elsewhere so that it
    // cannot cause the error itself.
    const std::string latest =
        R"("latest": {"version": "0.1.4", "released_at": "x", "download_url": "u"})";
    // Errors name the place as a dotted path with list positions in brackets, such as
    // releases[0].download_url, and the top level is called (document). Null is refused for
    // required and releases, unlike the optional keys above. The build number must fit 32 unsigned
    // bits: 4294967296 is one past the largest value, and 1.0 is a type error although it is
    // whole. A repeated key is an error, so neither value silently wins.
    const struct {
        std::string body;
        std::string error;
    } cases[] = {
        {R"({"app": "torvel"})", "missing field `latest`"},
        {"{" + latest + "}", "missing field `app`"},
        {R"({"app": "t", "latest": {"released_at": "x", "download_url": "u"}})",
         "missing field `latest.version`"},
        {R"({"app": "t", "latest": {"version": "0.1.4", "download_url": "u"}})",
         "missing field `latest.released_at`"},
        {R"({"app": "t", "latest": {"version": "0.1.4", "released_at": "x"}})",
         "missing field `latest.download_url`"},
        {R"({"app": 7, )" + latest + "}", "invalid type: integer, expected a string at `app`"},
        {R"({"app": "t", "latest": "0.1.4"})", "invalid type: string, expected a map at `latest`"},
        {R"({"app": "t", "latest": {"version": 14, "released_at": "x", "download_url": "u"}})",
         "invalid type: integer, expected a string at `latest.version`"},
        {R"({"app": "t", "latest": {"version": "1", "released_at": "x", "download_url": "u",
             "required": "yes"}})",
         "invalid type: string, expected a boolean at `latest.required`"},
        {R"({"app": "t", "latest": {"version": "1", "released_at": "x", "download_url": "u",
             "required": null}})",
         "invalid type: null, expected a boolean at `latest.required`"},
        {R"({"app": "t", "latest": {"version": "1", "released_at": "x", "download_url": "u",
             "build": -1}})",
         "invalid value: integer `-1`, expected u32 at `latest.build`"},
        {R"({"app": "t", "latest": {"version": "1", "released_at": "x", "download_url": "u",
             "build": 4294967296}})",
         "invalid value: integer `4294967296`, expected u32 at `latest.build`"},
        {R"({"app": "t", "latest": {"version": "1", "released_at": "x", "download_url": "u",
             "build": 1.0}})",
         "invalid type: floating point, expected u32 at `latest.build`"},
        {R"({"app": "t", "latest": {"version": "1", "released_at": "x", "download_url": "u",
             "notes": ["a"]}})",
         "invalid type: sequence, expected a string at `latest.notes`"},
        {R"({"app": "t", "minimum_version": 1, )" + latest + "}",
         "invalid type: integer, expected a string at `minimum_version`"},
        {R"({"app": "t", "releases": null, )" + latest + "}",
         "invalid type: null, expected a sequence at `releases`"},
        {R"({"app": "t", "releases": [{"version": "1", "released_at": "x"}], )" + latest + "}",
         "missing field `releases[0].download_url`"},
        {R"({"app": "t", "app": "u", )" + latest + "}", "duplicate field `app`"},
        {R"({"app": "t", "latest": {"version": "1", "version": "2", "released_at": "x",
             "download_url": "u"}})",
         "duplicate field `latest.version`"},
        {"[]", "invalid type: sequence, expected a map at `(document)`"},
        {"null", "invalid type: null, expected a map at `(document)`"},
    };
    for (const auto& c : cases) EXPECT_EQ(read_error(c.body), c.error) << c.body;
}

TEST(ReleaseManifest, RefusesWhatIsNotOneJsonDocument) {
    const std::string good =
        R"({"app": "t", "latest": {"version": "1", "released_at": "x", "download_url": "u"}})";
    // The first 40 characters of the good body end just after the version value, with two objects
    // still open. The bodies with something appended start with a complete document, so a reader
    // that stopped at its end would wrongly accept them.
    for (const std::string& body : {std::string(), std::string("   "), good + " {}", good + "x",
                                    good.substr(0, 40), std::string("<html>Not found</html>"),
                                    std::string(R"({"app": "t\xff", "latest": {}})")}) {
        EXPECT_FALSE(read_error(body).empty()) << body;
    }
    // The library's own words, without its exception prefix.
    EXPECT_EQ(read_error("<html>").find("[json.exception"), std::string::npos);
    // Removing the prefix must leave the parser's explanation in place, so an empty or generic
    // message would not do.
    EXPECT_NE(read_error("<html>").find("syntax error"), std::string::npos);
}

TEST(ReleaseManifest, ABodyLargerThanOneMebibyteIsRefusedEvenWhenValid) {
    const std::string good =
        R"({"app": "t", "latest": {"version": "1", "released_at": "x", "download_url": "u"}})";
    std::string body = good;
    // Pads the document with spaces to exactly the limit. Whitespace after the value is valid
    // JSON, so length is the only thing that separates the accepted body from the refused one,
    // which is a single byte longer.
    body.resize(kMaxManifestBytes, ' ');
    // The returned manifest is not needed; read_ok records a failure by itself if the body is
    // refused.
    read_ok(body);
    body.push_back(' ');
    EXPECT_EQ(read_error(body), "body is larger than 1 MiB");
}

}  // namespace
}  // namespace pelmora::update
