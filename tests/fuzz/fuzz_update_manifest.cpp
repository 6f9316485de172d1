// The release manifest reader on any bytes: it never crashes, and whatever it accepts the
// version policy judges consistently (an offer's flags match its kind, the versions it
// compares read back as written and order like a total order).
#include "update/manifest/release_manifest.hpp"
#include "update/manifest/semver.hpp"
#include "update/manifest/version_policy.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

using namespace pelmora::update;

void check_version(const std::string& text, const std::optional<SemVer>& other) {
    const auto v = parse_semver(text);
    if (!v) return;
    if (to_string(*v) != text) __builtin_trap();
    if ((*v <=> *v) != 0) __builtin_trap();
    if (other && (*v <=> *other) != (0 <=> (*other <=> *v))) __builtin_trap();
    if (other && ((*v <=> *other) == 0) != (*v == *other)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const auto read = read_release_manifest(body);
    const auto* manifest = std::get_if<ReleaseManifest>(&read);
    if (!manifest) return 0;

    const auto latest = parse_semver(manifest->latest.version);
    check_version(manifest->latest.version, parse_semver("0.1.3"));
    if (manifest->minimum_version) check_version(*manifest->minimum_version, latest);
    for (const auto& release : manifest->releases) check_version(release.version, latest);

    const UpdateCheckResult result = judge_release(*manifest, "0.1.3");
    if (const auto* available = std::get_if<Available>(&result)) {
        if (available->offer.required || available->offer.reason != UpdateReason::Optional ||
            available->offer.version != manifest->latest.version) {
            __builtin_trap();
        }
    }
    if (const auto* required = std::get_if<Required>(&result)) {
        if (!required->offer.required || required->offer.reason == UpdateReason::Optional ||
            required->offer.version != manifest->latest.version) {
            __builtin_trap();
        }
    }
    return 0;
}
