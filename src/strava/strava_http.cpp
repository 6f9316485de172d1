/*
 * Carries out one HTTP request with libcurl and words its failures for the rest of the Strava
 * code. perform() sets up a handle, picks a multipart, form or GET body from the request, runs the
 * transfer and returns any completed HTTP answer, whatever its status. Callers pass the statuses
 * they do not accept to failure_of(), which picks the failure kind and adds the server's own
 * words. Text from outside goes through printable() before it enters those reasons.
 */
#include "strava/strava_http.hpp"

#include "https/secure_handle.hpp"
#include "https/transfer_parts.hpp"

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <memory>

namespace pelmora::strava {
namespace {

Failure unreachable(std::string_view why) {
    return Failure{Failure::Kind::TryLater, "Could not reach Strava: " + printable(why),
                   std::nullopt};
}

std::string server_words(const std::string& body) {
    const auto json = nlohmann::json::parse(body, nullptr, false);
    if (!json.is_object()) return "";
    std::string words;
    if (const auto it = json.find("message"); it != json.end() && it->is_string()) {
        words = it->get<std::string>();
    }
    // Strava's fault answers list what was wrong: {"errors": [{"resource", "field", "code"}]}.
    if (const auto it = json.find("errors"); it != json.end() && it->is_array() && !it->empty()) {
        // Only the first entry is used. A message "Bad Request" with resource "Upload", field
        // "file" and code "invalid" gives "Bad Request Upload file invalid"; without a message,
        // printable() trims the leading space.
        const auto& first = (*it)[0];
        if (first.is_object()) {
            for (const char* key : {"resource", "field", "code"}) {
                const auto f = first.find(key);
                if (f != first.end() && f->is_string()) words += " " + f->get<std::string>();
            }
        }
    }
    return printable(words);
}

}  // namespace

std::string printable(std::string_view text, std::size_t max_chars) {
    std::string out;
    for (const char c : text) {
        if (out.size() >= max_chars) break;
        const auto u = static_cast<unsigned char>(c);
        // Works byte by byte, so a two-byte UTF-8 letter turns into two spaces. The length cap
        // counts bytes before the trimming below, and the result can therefore be shorter than the
        // cap.
        out += (u >= 0x20 && u < 0x7f) ? c : ' ';
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    while (!out.empty() && out.front() == ' ') out.erase(out.begin());
    return out;
}

Failure failure_of(const HttpAnswer& answer) {
    const std::string words = server_words(answer.body);
    std::string reason = "HTTP " + std::to_string(answer.status);
    if (!words.empty()) reason += ": " + words;
    // Server errors and other statuses not named below keep TryLater. For a 429 retry_at stays
    // empty, as no clock is at hand here.
    Failure::Kind kind = Failure::Kind::TryLater;
    if (answer.status == 401 || answer.status == 403) kind = Failure::Kind::Unauthorized;
    if (answer.status == 429) kind = Failure::Kind::RateLimited;
    return Failure{kind, std::move(reason), std::nullopt};
}

Result<HttpAnswer> perform(const StravaSource& source, const HttpRequest& request) {
    // Declared before the handle so that it is destroyed after it; curl writes its error text into
    // this buffer.
    char error[CURL_ERROR_SIZE] = {};
    const https::Handle curl = https::secure_handle(request.time_limit, error);
    if (!curl) return unreachable("could not start the HTTP client");
    CURL* c = curl.get();

    https::BoundedBody received;
    received.limit = request.max_body_bytes;
    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    // A redirect comes back as a plain 3xx answer, so the bearer token and the form's secrets are
    // not carried on to another address.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, https::collect_bounded);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &received);

    curl_slist* list = curl_slist_append(nullptr, "Accept: application/json");
    std::string authorization;
    if (request.bearer) {
        authorization = "Authorization: Bearer " + *request.bearer;
        list = curl_slist_append(list, authorization.c_str());
    }
    // curl keeps a pointer to the header list and does not copy it, so this owner must live until
    // the transfer is over.
    const https::HeaderList headers(list);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    // Both bodies are declared outside the branches because curl reads them during the transfer,
    // after the branch has ended.
    https::Mime mime;
    std::string form;
    if (request.file_part) {
        mime.reset(curl_mime_init(c));
        curl_mimepart* part = curl_mime_addpart(mime.get());
        curl_mime_name(part, "file");
        // Fails here, before anything is sent, when the file cannot be read; the contents
        // themselves are read during the transfer.
        if (curl_mime_filedata(part, request.file_part->c_str()) != CURLE_OK) {
            return Failure{Failure::Kind::TryLater,
                           "Could not read the ride file " + request.file_part->string(),
                           std::nullopt};
        }
        curl_mime_type(part, "application/octet-stream");
        for (const auto& [name, value] : request.fields) {
            curl_mimepart* field = curl_mime_addpart(mime.get());
            curl_mime_name(field, name.c_str());
            // The explicit size keeps a value whole even if it contains a zero byte.
            curl_mime_data(field, value.c_str(), value.size());
        }
        curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
    } else if (request.post) {
        for (const auto& [name, value] : request.fields) {
            if (!form.empty()) form += '&';
            form += https::url_escape(name) + "=" + https::url_escape(value);
        }
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(form.size()));
        // CURLOPT_POSTFIELDS stores only the pointer, so `form` must not change from here on. It
        // also makes the request a POST, even with no fields.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, form.c_str());
    } else {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    }

    const auto done = https::perform(c, source.extra_ca_file);
    if (!done) return unreachable("cannot read CA file " + *source.extra_ca_file);
    // Tested before the transfer's code, so that an oversized answer is reported as such and not
    // through a general curl error.
    if (received.too_large) {
        return Failure{Failure::Kind::TryLater, "Strava sent an answer too large to read",
                       std::nullopt};
    }
    if (done->code != CURLE_OK) {
        // The buffer's text is more specific than the code's general description, but curl may
        // leave it empty.
        return unreachable(error[0] != '\0' ? error : curl_easy_strerror(done->code));
    }
    return HttpAnswer{done->status, std::move(received.text)};
}

}  // namespace pelmora::strava
