/*
 * Decides what a manifest means for the running version by parsing up to three version texts and
 * comparing them. Any text that cannot be parsed ends in Failed before an offer is built.
 */
#include "update/manifest/version_policy.hpp"

#include "update/manifest/semver.hpp"

namespace pelmora::update {

const UpdateOffer* offer_of(const UpdateCheckResult& result) {
    // The pointer leads into `result` and is valid only as long as that object is alive and
    // unchanged.
    if (auto* a = std::get_if<Available>(&result)) return &a->offer;
    if (auto* r = std::get_if<Required>(&result)) return &r->offer;
    return nullptr;
}

UpdateCheckResult judge_release(const ReleaseManifest& manifest, std::string_view current_version) {
    const auto current = parse_semver(current_version);
    if (!current) return Failed{"Invalid local version"};
    const auto latest = parse_semver(manifest.latest.version);
    if (!latest) return Failed{"Invalid manifest version"};
    bool below_minimum = false;
    if (manifest.minimum_version) {
        // Parsed even when the running version is already the latest, so a malformed minimum
        // always fails the check.
        const auto minimum = parse_semver(*manifest.minimum_version);
        if (!minimum) return Failed{"Invalid minimum version"};
        below_minimum = *current < *minimum;
    }
    // A newer running version, or the same one, needs nothing, whatever `required` says.
    if (!(*current < *latest) && !below_minimum) return UpToDate{};

    UpdateOffer offer;
    offer.version = manifest.latest.version;
    offer.download_url = manifest.latest.download_url;
    offer.notes = manifest.latest.notes;
    offer.required = below_minimum || manifest.latest.required;
    // The minimum outranks the manifest's own flag: running 1.2.0 with minimum 1.3.0 and latest
    // 1.4.0 gives BelowMinimum, whether or not `required` is set.
    offer.reason = below_minimum              ? UpdateReason::BelowMinimum
                   : manifest.latest.required ? UpdateReason::MarkedRequired
                                              : UpdateReason::Optional;
    if (offer.required) return Required{std::move(offer)};
    return Available{std::move(offer)};
}

}  // namespace pelmora::update
