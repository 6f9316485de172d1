/*
 * Chooses where the release manifest comes from and runs one update check: download, read, then
 * judge against the current version. A failed download or an unreadable manifest ends the check as
 * a Failed, so judge_release only gets a manifest that was read to the end.
 */
#include "update/manifest/version_policy.hpp"
#include "update/manifest_download.hpp"
#include "update/update_check.hpp"

namespace pelmora::update {

UpdateSource update_source(const std::optional<std::string>& url_override,
                           const std::optional<std::string>& ca_file) {
    UpdateSource source{TORVEL_UPDATE_MANIFEST_URL, std::nullopt};
    // An empty override counts as none, so the built-in address stays.
    if (url_override && !url_override->empty()) source.manifest_url = *url_override;
    if (ca_file && !ca_file->empty()) source.extra_ca_file = *ca_file;
    return source;
}

UpdateCheckResult check_for_update(const std::string& current_version, const UpdateSource& source) {
    auto downloaded = download_manifest(source);
    if (auto* failed = std::get_if<Failed>(&downloaded)) return std::move(*failed);
    const auto manifest = read_release_manifest(std::get<std::string>(downloaded));
    if (auto* error = std::get_if<ManifestError>(&manifest)) {
        return Failed{"Invalid update manifest (" + error->message + ")"};
    }
    return judge_release(std::get<ReleaseManifest>(manifest), current_version);
}

}  // namespace pelmora::update
