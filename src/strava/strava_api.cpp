/*
 * Builds Strava's OAuth and upload requests and turns the raw HTTP answers into typed results.
 * Both token calls go through token_request(), and both upload calls end in read_upload(); each
 * passes on a transport failure, maps a status outside 2xx with failure_of(), and then checks the
 * JSON field by field before anything is returned. Parsing runs without exceptions, so a malformed
 * answer becomes a TryLater failure. The remaining functions work on text and times alone and send
 * nothing.
 */
#include "strava/strava_api.hpp"

#include "strava/strava_http.hpp"

#include "https/transfer_parts.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace pelmora::strava {
namespace {

using Json = nlohmann::json;

// Strava's tokens are 40 hex digits today; anything far longer or not printable is not one.
constexpr std::size_t kMaxTokenChars = 512;
// Longer athlete names are cut to this length, not refused.
constexpr std::size_t kMaxNameChars = 80;

// Holds for 1 to 24 digits. The cap bounds ids that arrive as text, and upload_status() relies on
// this check before it puts an id into a URL.
bool digits_only(const std::string& text) {
    return !text.empty() && text.size() <= 24 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Accepts 0x21 to 0x7e only, so a space or a line break is refused; the access token is later
// pasted into an Authorization header line, where a line break would end the header early.
bool token_text(const std::string& text) {
    return !text.empty() && text.size() <= kMaxTokenChars &&
           std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return c > 0x20 && c < 0x7f; });
}

// An id given as a JSON number or as a text of digits.
std::optional<std::string> id_of(const Json& obj, const char* key) {
    const auto it = obj.find(key);
    if (it == obj.end()) return std::nullopt;
    if (it->is_number_unsigned()) return std::to_string(it->get<std::uint64_t>());
    // The parser stores non-negative integers as unsigned, so this covers signed values built
    // otherwise. A negative number, a fraction or null matches no branch and gives no id.
    if (it->is_number_integer() && it->get<std::int64_t>() >= 0) {
        return std::to_string(it->get<std::int64_t>());
    }
    if (it->is_string() && digits_only(it->get<std::string>())) return it->get<std::string>();
    return std::nullopt;
}

// A missing key and a value of another type both give an empty text, which token_text() then
// refuses for tokens, while a name simply stays empty.
std::string text_of(const Json& obj, const char* key) {
    const auto it = obj.find(key);
    return it != obj.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// An answer that cannot be understood is a TryLater, so it neither asks the rider to connect again
// nor gives the ride up as refused.
Failure unexpected(const std::string& what) {
    return Failure{Failure::Kind::TryLater, "Strava sent " + what, std::nullopt};
}

Result<Grant> token_request(const StravaSource& source,
                            std::vector<std::pair<std::string, std::string>> fields) {
    HttpRequest request;
    request.url = source.base_url + "/oauth/token";
    request.post = true;
    request.fields = std::move(fields);
    request.time_limit = source.request_time_limit;
    auto answer = perform(source, request);
    if (auto* failed = std::get_if<Failure>(&answer)) return *failed;
    const auto& http = std::get<HttpAnswer>(answer);
    // A refused code or refresh token is a 400 or 401: either way the rider must connect again.
    if (http.status == 400) {
        Failure failure = failure_of(http);
        failure.kind = Failure::Kind::Unauthorized;
        return failure;
    }
    // Integer division keeps 200 to 299. A redirect also ends here as a failure, because perform()
    // does not follow it.
    if (http.status / 100 != 2) return failure_of(http);
    // With exceptions off, a bad body parses to a discarded value, which is not an object; a valid
    // array or bare number is turned away by the same test.
    const Json json = Json::parse(http.body, nullptr, false);
    if (!json.is_object()) return unexpected("a token answer that is not JSON");
    Grant grant;
    grant.tokens.access_token = text_of(json, "access_token");
    grant.tokens.refresh_token = text_of(json, "refresh_token");
    const auto expires = json.find("expires_at");
    // All three values must be usable or the whole grant is dropped, so a caller never replaces
    // working tokens with half an answer.
    if (!token_text(grant.tokens.access_token) || !token_text(grant.tokens.refresh_token) ||
        expires == json.end() || !expires->is_number_integer()) {
        return unexpected("a token answer without usable tokens");
    }
    grant.tokens.expires_at = expires->get<std::int64_t>();
    // The athlete is optional: when it is absent or not an object the grant still succeeds without
    // it.
    if (const auto athlete = json.find("athlete"); athlete != json.end() && athlete->is_object()) {
        grant.athlete = Athlete{printable(text_of(*athlete, "firstname"), kMaxNameChars),
                                printable(text_of(*athlete, "lastname"), kMaxNameChars)};
    }
    return grant;
}

Result<UploadStatus> read_upload(const Result<HttpAnswer>& answer) {
    if (const auto* failed = std::get_if<Failure>(&answer)) return *failed;
    const auto& http = std::get<HttpAnswer>(answer);
    if (http.status / 100 != 2) return failure_of(http);
    const Json json = Json::parse(http.body, nullptr, false);
    if (!json.is_object()) return unexpected("an upload answer that is not JSON");
    UploadStatus status;
    // Either field will do, with the text form preferred; id_of() returns both as text, so 123 and
    // "123" come out the same.
    const auto id = id_of(json, "id_str") ? id_of(json, "id_str") : id_of(json, "id");
    if (!id) return unexpected("an upload answer without its id");
    status.upload_id = *id;
    // Stays empty while the field is null or missing, which settled() reads as still processing as
    // long as there is no error either.
    status.activity_id = id_of(json, "activity_id");
    if (const auto it = json.find("error"); it != json.end() && it->is_string()) {
        status.error = printable(it->get<std::string>(), 240);
    }
    return status;
}

}  // namespace

StravaSource strava_source(const std::optional<std::string>& url_override,
                           const std::optional<std::string>& ca_file) {
    StravaSource source;
    if (url_override && !url_override->empty()) {
        source.base_url = *url_override;
        // The paths appended later start with a slash, so a base ending in one would give
        // "//oauth/token".
        while (!source.base_url.empty() && source.base_url.back() == '/') {
            source.base_url.pop_back();
        }
    }
    if (ca_file && !ca_file->empty()) source.extra_ca_file = *ca_file;
    return source;
}

std::string authorize_url(const StravaSource& source, const std::string& client_id,
                          const std::string& redirect_uri, const std::string& state) {
    // The caller's values are escaped because a raw "&" or "#" inside one would end its parameter
    // early.
    return source.base_url + "/oauth/authorize?client_id=" + https::url_escape(client_id) +
           "&redirect_uri=" + https::url_escape(redirect_uri) +
           "&response_type=code&approval_prompt=auto&scope=activity:write,read&state=" +
           https::url_escape(state);
}

Result<Grant> exchange_code(const StravaSource& source, const StravaApp& app,
                            const std::string& code) {
    return token_request(source, {{"client_id", app.client_id},
                                  {"client_secret", app.client_secret},
                                  {"code", code},
                                  {"grant_type", "authorization_code"}});
}

Result<Grant> refresh_tokens(const StravaSource& source, const StravaApp& app,
                             const std::string& refresh_token) {
    return token_request(source, {{"client_id", app.client_id},
                                  {"client_secret", app.client_secret},
                                  {"grant_type", "refresh_token"},
                                  {"refresh_token", refresh_token}});
}

Result<UploadStatus> start_upload(const StravaSource& source, const std::string& access_token,
                                  const RideToSend& ride) {
    HttpRequest request;
    request.url = source.base_url + "/api/v3/uploads";
    request.bearer = access_token;
    request.post = true;
    // Setting file_part makes perform() send a multipart body, with the fields below as further
    // parts next to the file.
    request.file_part = ride.fit_file;
    request.fields = {{"data_type", "fit"},
                      {"name", ride.title},
                      {"trainer", "1"},
                      {"external_id", ride.ride_id}};
    // An upload carries the whole ride file, so it gets its own limit, by default 60 seconds
    // against 15 for the other calls.
    request.time_limit = source.upload_time_limit;
    return read_upload(perform(source, request));
}

Result<UploadStatus> upload_status(const StravaSource& source, const std::string& access_token,
                                   const std::string& upload_id) {
    // The id goes into the path unescaped, so something like "12/x" is turned down here before any
    // request is made.
    if (!digits_only(upload_id)) return unexpected("an upload id that is not a number");
    HttpRequest request;
    request.url = source.base_url + "/api/v3/uploads/" + upload_id;
    request.bearer = access_token;
    request.time_limit = source.request_time_limit;
    return read_upload(perform(source, request));
}

bool is_duplicate_error(const std::string& error) {
    std::string lower = error;
    // Lowercases a copy, so "Duplicate of" matches too. The cast matters because std::tolower is
    // undefined for negative char values.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("duplicate of") != std::string::npos;
}

std::optional<std::string> duplicate_activity(const std::string& error) {
    // "… duplicate of activity 123" or "… duplicate of <a href='/activities/123'>…".
    for (const std::string_view mark : {"activity ", "/activities/"}) {
        const auto at = error.find(mark);
        if (at == std::string::npos) continue;
        std::string digits;
        for (auto i = at + mark.size();
             i < error.size() && std::isdigit(static_cast<unsigned char>(error[i])); ++i) {
            digits += error[i];
        }
        // An empty run of digits fails this check and the next mark is tried. In the link form
        // "activity " is not found, and "/activities/" then yields 123.
        if (digits_only(digits)) return digits;
    }
    return std::nullopt;
}

TimePoint next_quarter_hour(TimePoint now) {
    using namespace std::chrono;
    // Whole minutes are rounded down to a quarter and one quarter is added: 10:07 is minute 607 of
    // its day, 607 / 15 = 40, and 41 * 15 = 615, which is 10:15. At exactly 10:15 the result is
    // 10:30, so it lies after `now`.
    const auto since = duration_cast<minutes>(now.time_since_epoch());
    return TimePoint(duration_cast<TimePoint::duration>(minutes((since.count() / 15 + 1) * 15)));
}

// Uses the default base even when StravaSource overrides it. The id is not escaped; those from
// id_of() and duplicate_activity() are digits only.
std::string activity_page_url(const std::string& activity_id) {
    return std::string(kDefaultBaseUrl) + "/activities/" + activity_id;
}

}  // namespace pelmora::strava
