/*
 * Tables the decision judge_release makes from a release manifest and the running version: up to
 * date, optional update, required update or failure. Each row pairs a manifest and a current
 * version with the whole expected result, so the kind of outcome and the details of the offer are
 * compared together.
 */
#include "update/manifest/version_policy.hpp"

#include "support/update/update_offer.hpp"

#include <gtest/gtest.h>

namespace pelmora::update {
namespace {

using testing::offer;

// Only what the rows vary is a parameter. The braces fill the release by position, so they depend
// on the order of its members.
ReleaseManifest manifest(std::string latest, bool required = false,
                         std::optional<std::string> minimum = std::nullopt,
                         std::optional<std::string> notes = std::nullopt) {
    ReleaseManifest m;
    m.app = "torvel";
    m.latest = {std::move(latest),         std::nullopt,     "2026-05-01",
                "https://example.test/dl", std::move(notes), required};
    m.minimum_version = std::move(minimum);
    return m;
}

TEST(VersionPolicy, TheFourOutcomes) {
    using R = UpdateReason;
    // The minimum is held against the current version, not the latest: with latest 0.1.3, minimum
    // 0.2.0 and current 0.1.3 the answer is Required although nothing newer is on offer. With no
    // minimum in play, the required mark counts only for a newer release, so an equal version
    // stays UpToDate. Current 0.1.3-rc.10 is ahead of 0.1.3-rc.2 because 10 > 2 as numbers. In the
    // last row both versions are bad, and the error shows which is parsed first.
    const struct {
        const char* what;
        ReleaseManifest manifest;
        const char* current;
        UpdateCheckResult expected;
    } cases[] = {
        {"newer, optional", manifest("0.1.4"), "0.1.3",
         Available{offer("0.1.4", false, R::Optional)}},
        {"newer, marked required", manifest("0.1.4", true), "0.1.3",
         Required{offer("0.1.4", true, R::MarkedRequired)}},
        {"below the minimum", manifest("0.1.3", false, "0.2.0"), "0.1.3",
         Required{offer("0.1.3", true, R::BelowMinimum)}},
        {"below the minimum beats marked", manifest("0.3.0", true, "0.2.0"), "0.1.3",
         Required{offer("0.3.0", true, R::BelowMinimum)}},
        {"at the minimum", manifest("0.1.4", false, "0.1.3"), "0.1.3",
         Available{offer("0.1.4", false, R::Optional)}},
        {"equal, marked required", manifest("0.1.3", true), "0.1.3", UpToDate{}},
        {"running a newer one", manifest("0.1.2", true), "0.1.3", UpToDate{}},
        {"newer pre-release", manifest("0.1.4-beta.1"), "0.1.3",
         Available{offer("0.1.4-beta.1", false, R::Optional)}},
        {"pre-release of ours", manifest("0.1.3-beta.1"), "0.1.3", UpToDate{}},
        {"running a pre-release", manifest("0.1.3"), "0.1.3-rc.2",
         Available{offer("0.1.3", false, R::Optional)}},
        {"older pre-release running", manifest("0.1.3-rc.2"), "0.1.3-rc.10", UpToDate{}},
        {"newer build", manifest("0.1.3+2"), "0.1.3+1",
         Available{offer("0.1.3+2", false, R::Optional)}},
        {"notes go along", manifest("0.2.0", false, std::nullopt, "Faster"), "0.1.3",
         Available{offer("0.2.0", false, R::Optional, "Faster")}},
        {"two-part minimum", manifest("0.1.4", false, "1.0"), "0.1.3",
         Failed{"Invalid minimum version"}},
        {"v-prefixed latest", manifest("v0.1.4"), "0.1.3", Failed{"Invalid manifest version"}},
        {"two-part latest", manifest("0.2"), "0.1.3", Failed{"Invalid manifest version"}},
        {"bad local version", manifest("0.1.4"), "0.1", Failed{"Invalid local version"}},
        {"local is read first", manifest("v1"), "x", Failed{"Invalid local version"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(judge_release(c.manifest, c.current), c.expected) << c.what;
    }
}

}  // namespace
}  // namespace pelmora::update
