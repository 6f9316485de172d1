#include "update/manifest_download.hpp"

#include "update/manifest/release_manifest.hpp"

#include <curl/curl.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

namespace pelmora::update {
namespace {

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

struct Body {
    std::string text;
    bool too_large = false;
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
    auto* body = static_cast<Body*>(user);
    const std::size_t n = size * count;
    if (body->text.size() + n > kMaxManifestBytes) {
        body->too_large = true;
        return 0;  // stops the transfer
    }
    body->text.append(data, n);
    return n;
}

std::optional<std::string> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return std::move(out).str();
}

Failed unreachable(std::string_view why) {
    return Failed{"Could not reach update server (" + std::string(why) + ")"};
}

// The system's CA bundle with the extra certificates after it: "adds" rather than "replaces".
std::optional<std::string> trusted_certificates(CURL* curl, const std::string& extra_ca_file) {
    auto extra = read_file(extra_ca_file);
    if (!extra) return std::nullopt;
    std::string bundle;
    char* system_bundle = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_CAINFO, &system_bundle) == CURLE_OK && system_bundle) {
        bundle = read_file(system_bundle).value_or("");
    }
    if (!bundle.empty() && bundle.back() != '\n') bundle += '\n';
    return bundle + *extra;
}

}  // namespace

std::variant<std::string, Failed> download_manifest(const UpdateSource& source) {
    // Once per process, before any thread uses a handle.
    static std::once_flag global_init;
    std::call_once(global_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    const std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) return unreachable("could not start the HTTP client");
    CURL* c = curl.get();

    Body body;
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_URL, source.manifest_url.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    // Only HTTPS, also after a redirect: the manifest can block the application.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS,
                     static_cast<long>(std::chrono::milliseconds(kRequestTimeLimit).count()));
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // no SIGALRM in a multi-threaded process
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Torvel/" TORVEL_VERSION);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);

    std::string certificates;
    if (source.extra_ca_file) {
        auto trusted = trusted_certificates(c, *source.extra_ca_file);
        if (!trusted) return unreachable("cannot read CA file " + *source.extra_ca_file);
        certificates = std::move(*trusted);
        curl_blob blob{certificates.data(), certificates.size(), CURL_BLOB_NOCOPY};
        curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &blob);
    }

    const CURLcode rc = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    // A body past the limit stopped the transfer: then the status decides what to say.
    if (body.too_large) {
        if (status != 200) return Failed{"Update server returned HTTP " + std::to_string(status)};
        return Failed{"Invalid update manifest (body is larger than 1 MiB)"};
    }
    if (rc != CURLE_OK) return unreachable(error[0] != '\0' ? error : curl_easy_strerror(rc));
    if (status != 200) return Failed{"Update server returned HTTP " + std::to_string(status)};
    return std::move(body.text);
}

}  // namespace pelmora::update
