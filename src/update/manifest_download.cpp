/*
 * Fetches the manifest text into memory and sorts each outcome into the body or a Failed with a
 * message to show. libcurl hands the data to a callback that enforces the size limit while it
 * arrives; the checks after the transfer then run in a fixed order, since stopping early also
 * looks like a transfer error.
 */
#include "update/manifest_download.hpp"

#include "update/manifest/release_manifest.hpp"

#include "https/secure_handle.hpp"

#include <curl/curl.h>

#include <memory>

namespace pelmora::update {
namespace {

struct Body {
    std::string text;
    bool too_large = false;
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
    auto* body = static_cast<Body*>(user);
    const std::size_t n = size * count;
    // Checked before appending, so the text never grows past the limit; a body of exactly
    // kMaxManifestBytes is still accepted.
    if (body->text.size() + n > kMaxManifestBytes) {
        body->too_large = true;
        return 0;  // stops the transfer
    }
    body->text.append(data, n);
    return n;
}

Failed unreachable(std::string_view why) {
    return Failed{"Could not reach update server (" + std::string(why) + ")"};
}

}  // namespace

std::variant<std::string, Failed> download_manifest(const UpdateSource& source) {
    // Zeroed so that an empty first character later means no detailed message was written, and
    // declared before the handle so that it outlives it.
    char error[CURL_ERROR_SIZE] = {};
    const https::Handle curl = https::secure_handle(
        std::chrono::duration_cast<std::chrono::milliseconds>(kRequestTimeLimit), error);
    if (!curl) return unreachable("could not start the HTTP client");
    CURL* c = curl.get();

    Body body;
    curl_easy_setopt(c, CURLOPT_URL, source.manifest_url.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    // HTTPS also after a redirect: the manifest can block the application.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);

    const auto done = https::perform(c, source.extra_ca_file);
    if (!done) return unreachable("cannot read CA file " + *source.extra_ca_file);
    const CURLcode rc = done->code;
    const long status = done->status;
    // A body past the limit stopped the transfer: then the status decides what to say.
    if (body.too_large) {
        if (status != 200) return Failed{"Update server returned HTTP " + std::to_string(status)};
        return Failed{"Invalid update manifest (body is larger than 1 MiB)"};
    }
    // Has to follow the size check: a transfer stopped by `collect` ends with an error code too
    // and would be reported as an unreachable server.
    if (rc != CURLE_OK) return unreachable(error[0] != '\0' ? error : curl_easy_strerror(rc));
    if (status != 200) return Failed{"Update server returned HTTP " + std::to_string(status)};
    return std::move(body.text);
}

}  // namespace pelmora::update
