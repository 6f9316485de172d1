/*
 * Runs one request through libcurl and sorts the outcome into an HttpAnswer or an ApiFailure.
 * perform lends a Received on its own stack to the body and header callbacks, which fill it during
 * the transfer. Afterwards it looks at an oversized body first, then at transport errors, and
 * otherwise returns the answer with its status unjudged. A caller that finds a non-2xx status
 * passes the answer to failure_of, which picks a short reason out of the body.
 */
#include "intervals/http_call.hpp"

#include "https/secure_handle.hpp"
#include "https/transfer_parts.hpp"

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>

namespace pelmora::intervals {
namespace {

// A day: a server cannot park the queue for longer with one answer.
constexpr long kMaxRetryAfterSeconds = 24 * 3600;
constexpr std::size_t kMaxReasonChars = 160;

// The answer's body and what its headers said of retrying.
struct Received {
    https::BoundedBody body;
    std::optional<std::chrono::seconds> retry_after;
};

std::string trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

// Retry-After in its seconds form; the date form is left to the regular schedule.
std::size_t header(char* data, std::size_t size, std::size_t count, void* user) {
    // libcurl calls this for each header line and does not end the data with a null, so the line
    // is handled by its length.
    auto* received = static_cast<Received*>(user);
    const std::size_t n = size * count;
    const std::string_view line(data, n);
    constexpr std::string_view name = "retry-after:";
    if (line.size() > name.size()) {
        // Header names are case-insensitive, so the head is lowered before the comparison.
        std::string head(line.substr(0, name.size()));
        std::transform(head.begin(), head.end(), head.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (head == name) {
            // The value still has its leading space and the line's CR LF; left in place they would
            // fail the full-length check below. " 120\r\n" becomes "120".
            const std::string value = trimmed(line.substr(name.size()));
            long seconds = 0;
            const auto [end, ec] =
                std::from_chars(value.data(), value.data() + value.size(), seconds);
            // The whole value has to be a number: a date fails at its first letter, "120s" stops
            // before the end, and a number too big for long sets ec.
            if (ec == std::errc() && end == value.data() + value.size() && seconds >= 0) {
                // 100000 seconds becomes 86400.
                received->retry_after =
                    std::chrono::seconds(std::min(seconds, kMaxRetryAfterSeconds));
            }
        }
    }
    // libcurl aborts the transfer on any other count, so ignored and malformed headers return n as
    // well.
    return n;
}

ApiFailure unreachable(std::string_view why) {
    return ApiFailure{ApiFailure::Kind::TryLater,
                      "Could not reach intervals.icu: " + std::string(why), std::nullopt};
}

// Why a transfer failed, in the rider's words where they are known; the HTTP library's own
// text is kept for the log-like rest.
std::string short_reason(CURLcode rc, const char* detail) {
    switch (rc) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return "no internet connection";
        case CURLE_COULDNT_CONNECT:
            return "the server did not answer";
        case CURLE_OPERATION_TIMEDOUT:
            return "no answer in time";
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CACERT_BADFILE:
            return "the server's certificate could not be trusted";
        case CURLE_GOT_NOTHING:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
            return "the connection dropped";
        default:
            break;
    }
    // An empty detail means nothing was written to the error buffer, so the general text for the
    // code is used.
    return detail[0] != '\0' ? detail : curl_easy_strerror(rc);
}

// Printable ASCII only, bounded: the server's words go on screen and into the queue file.
std::string printable(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (out.size() >= kMaxReasonChars) break;
        const auto u = static_cast<unsigned char>(c);
        // Replacement goes byte by byte: a two-byte UTF-8 character turns into two spaces.
        out += (u >= 0x20 && u < 0x7f) ? c : ' ';
    }
    return trimmed(out);
}

std::string server_words(const std::string& body) {
    // With exceptions switched off, a body that is not JSON gives a discarded value, which is not
    // an object and falls through to the plain text handling.
    const auto json = nlohmann::json::parse(body, nullptr, false);
    if (json.is_object()) {
        // The first of these keys that holds a string wins; a key with another type is passed
        // over.
        for (const char* key : {"error", "message", "detail"}) {
            const auto it = json.find(key);
            if (it != json.end() && it->is_string()) return printable(it->get<std::string>());
        }
        return "";
    }
    if (body.find('<') != std::string::npos) return "";  // an HTML page says nothing short
    return printable(body);
}

}  // namespace

ApiFailure failure_of(const HttpAnswer& answer) {
    const std::string words = server_words(answer.body);
    std::string reason = "HTTP " + std::to_string(answer.status);
    if (!words.empty()) reason += ": " + words;
    const bool refused = answer.status == 401 || answer.status == 403;
    // retry_after is passed on for a 429 alone, so the header on a 503, say, has no effect on the
    // queue.
    return ApiFailure{refused ? ApiFailure::Kind::KeyRefused : ApiFailure::Kind::TryLater,
                      std::move(reason), answer.status == 429 ? answer.retry_after : std::nullopt};
}

ApiResult<HttpAnswer> perform(const IntervalsSource& source, const HttpCall& call) {
    // Zeroed so that short_reason can tell an untouched buffer from a message.
    char error[CURL_ERROR_SIZE] = {};
    const https::Handle curl = https::secure_handle(call.time_limit, error);
    if (!curl) return unreachable("could not start the HTTP client");
    CURL* c = curl.get();

    // The callbacks write here through raw pointers, so it has to stay alive and in place until
    // the transfer ends.
    Received received;
    received.body.limit = call.max_body_bytes;
    curl_easy_setopt(c, CURLOPT_URL, call.url.c_str());
    // No redirects: the key must not travel anywhere else.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // curl_easy_setopt is variadic and reads a long here, hence the cast.
    curl_easy_setopt(c, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(c, CURLOPT_USERNAME, "API_KEY");
    curl_easy_setopt(c, CURLOPT_PASSWORD, call.key.c_str());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, https::collect_bounded);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &received.body);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &received);

    // libcurl keeps the pointer and does not copy the list, so headers must outlive the transfer.
    const https::HeaderList headers(curl_slist_append(nullptr, "Accept: application/json"));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    // Declared outside the branch because the form has to exist until the transfer is over.
    https::Mime mime;
    if (call.file_part) {
        mime.reset(curl_mime_init(c));
        curl_mimepart* part = curl_mime_addpart(mime.get());
        curl_mime_name(part, "file");
        // This only attaches the path and reports a file that cannot be read; the contents are
        // read while the transfer runs.
        if (curl_mime_filedata(part, call.file_part->c_str()) != CURLE_OK) {
            return ApiFailure{ApiFailure::Kind::TryLater,
                              "Could not read the ride file " + call.file_part->string(),
                              std::nullopt};
        }
        curl_mime_type(part, "application/octet-stream");
        curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
    } else {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    }

    const auto done = https::perform(c, source.extra_ca_file);
    if (!done) return unreachable("cannot read CA file " + *source.extra_ca_file);
    const CURLcode rc = done->code;
    const long status = done->status;
    // Tested before rc, so an oversized body gets its own message whatever code the transfer ended
    // with.
    if (received.body.too_large) {
        HttpAnswer answer{status, "", received.retry_after};
        // An error status matters more than its lost body: returned as an answer, a 401 still
        // reaches failure_of and becomes KeyRefused.
        if (status / 100 != 2) return answer;
        // The limit is shown in whole MiB: 32 * 1024 * 1024 reads as "32 MiB".
        return ApiFailure{ApiFailure::Kind::TryLater,
                          "intervals.icu sent an answer larger than " +
                              std::to_string(call.max_body_bytes / (1024 * 1024)) + " MiB",
                          std::nullopt};
    }
    if (rc != CURLE_OK) return unreachable(short_reason(rc, error));
    return HttpAnswer{status, std::move(received.body.text), received.retry_after};
}

}  // namespace pelmora::intervals
