/*
 * Makes libcurl handles with shared security settings and runs transfers on them. A caller gets a
 * handle from `secure_handle`, adds its own request options, then calls `perform`. When an extra
 * CA file is given, `perform` joins it to the system bundle in memory before the transfer starts.
 */
#include "https/secure_handle.hpp"

#include <fstream>
#include <mutex>
#include <sstream>

namespace pelmora::https {
namespace {

std::optional<std::string> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return std::move(out).str();
}

// The system's CA bundle with `ca_file` after it; none when the file cannot be read.
std::optional<std::string> bundle_with(CURL* handle, const std::string& ca_file) {
    auto extra = read_file(ca_file);
    if (!extra) return std::nullopt;
    std::string bundle;
    char* system_bundle = nullptr;
    // When libcurl names no bundle, or it cannot be read, the extra file's certificates stand
    // alone.
    if (curl_easy_getinfo(handle, CURLINFO_CAINFO, &system_bundle) == CURLE_OK && system_bundle) {
        bundle = read_file(system_bundle).value_or("");
    }
    // Without this newline the last END line and the next BEGIN line would run together and spoil
    // both certificates.
    if (!bundle.empty() && bundle.back() != '\n') bundle += '\n';
    return bundle + *extra;
}

}  // namespace

Handle secure_handle(std::chrono::milliseconds time_limit, char* error) {
    // Once per process, before any thread uses a handle.
    static std::once_flag global_init;
    std::call_once(global_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    Handle handle(curl_easy_init());
    if (!handle) return handle;
    CURL* c = handle.get();
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    // Covers the whole transfer, connecting included; libcurl takes 0 as no limit.
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(time_limit.count()));
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // no SIGALRM in a multi-threaded process
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Torvel/" TORVEL_VERSION);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    return handle;
}

std::optional<Outcome> perform(CURL* handle, const std::optional<std::string>& extra_ca_file) {
    std::string certificates;  // read by libcurl until the transfer ends
    if (extra_ca_file) {
        auto trusted = bundle_with(handle, *extra_ca_file);
        if (!trusted) return std::nullopt;
        certificates = std::move(*trusted);
        // NOCOPY makes libcurl read the string in place, so it must outlive the transfer. The
        // handle keeps the pointer after this function returns and the string is gone, hence one
        // handle per request.
        curl_blob blob{certificates.data(), certificates.size(), CURL_BLOB_NOCOPY};
        curl_easy_setopt(handle, CURLOPT_CAINFO_BLOB, &blob);
    }
    Outcome outcome;
    outcome.code = curl_easy_perform(handle);
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &outcome.status);
    return outcome;
}

}  // namespace pelmora::https
