/*
 * Builds the API requests and turns their JSON answers into typed results. Each call fills an
 * HttpCall, hands it to perform and returns an ApiFailure from there unchanged; a status outside
 * 2xx goes through failure_of, and only after that is the body parsed. Parsing runs without
 * exceptions, so broken JSON shows up as a value of the wrong type. Names and ids from the server
 * pass through bounded or plain_id before they are kept.
 */
#include "intervals/intervals_api.hpp"

#include "intervals/base64.hpp"
#include "intervals/http_call.hpp"

#include "core/local_date_time.hpp"
#include "https/transfer_parts.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace pelmora::intervals {
namespace {

using Json = nlohmann::json;

// Two weeks of workouts with their files fit easily; more is not a calendar.
constexpr std::size_t kMaxEventsBody = 32 * 1024 * 1024;
// Counted in bytes, so a name in a non-Latin script gets fewer characters.
constexpr std::size_t kMaxTextChars = 200;

std::string api_url(const IntervalsSource& source, std::string_view path) {
    // The paths begin with a slash, so trailing ones on the base are dropped to avoid a double
    // slash.
    std::string base = source.base_url;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + std::string(path);
}

// The kind is TryLater so that a garbled answer is not mistaken for a refused key.
ApiFailure unusable_answer(std::string_view what) {
    return ApiFailure{ApiFailure::Kind::TryLater,
                      "intervals.icu sent an answer Torvel cannot read (" + std::string(what) + ")",
                      std::nullopt};
}

// A JSON id as text: intervals.icu uses numbers for events and "i123"-style strings elsewhere.
std::optional<std::string> id_text(const Json& value) {
    // The number 42 becomes "42"; 4.5, true and null give nothing.
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_integer()) return std::to_string(value.get<long long>());
    return std::nullopt;
}

// activity_page_url puts an id into a link unescaped, so only letters and digits pass: "i123"
// does, "12/3" and an empty id do not.
bool plain_id(const std::string& id) {
    return !id.empty() && id.size() <= 64 &&
           std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isalnum(c); });
}

// The server's names go on screen and into log lines: no control characters, bounded.
std::string bounded(std::string text) {
    for (char& c : text) {
        // Bytes from 0x80 up are left alone, which keeps UTF-8 text intact.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) c = ' ';
    }
    if (text.size() <= kMaxTextChars) return text;
    // If a two-byte character sits at 199 and 200, text[200] is a continuation byte, so cut steps
    // back to 199 and the whole character is dropped.
    std::size_t cut = kMaxTextChars;
    // Not in the middle of a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80) --cut;
    text.resize(cut);
    return text;
}

}  // namespace

IntervalsSource intervals_source(const std::optional<std::string>& url_override,
                                 const std::optional<std::string>& ca_file) {
    IntervalsSource source;
    if (url_override && !url_override->empty()) source.base_url = *url_override;
    if (ca_file && !ca_file->empty()) source.extra_ca_file = *ca_file;
    return source;
}

ApiResult<Athlete> check_key(const IntervalsSource& source, const std::string& key) {
    HttpCall call{api_url(source, "/api/v1/athlete/0"), key, source.request_time_limit};
    auto answer = perform(source, call);
    if (auto* failed = std::get_if<ApiFailure>(&answer)) return *failed;
    const auto& http = std::get<HttpAnswer>(answer);
    if (http.status / 100 != 2) return failure_of(http);
    const Json json = Json::parse(http.body, nullptr, false);
    if (!json.is_object()) return unusable_answer("not a JSON object");
    Athlete athlete;
    // An id of an unusable type becomes an empty text here and is reported below as missing; the
    // name is optional and may stay empty.
    if (auto it = json.find("id"); it != json.end())
        athlete.id = bounded(id_text(*it).value_or(""));
    if (auto it = json.find("name"); it != json.end() && it->is_string()) {
        athlete.name = bounded(it->get<std::string>());
    }
    if (athlete.id.empty()) return unusable_answer("no athlete id");
    return athlete;
}

ApiResult<Uploaded> upload_ride(const IntervalsSource& source, const std::string& key,
                                const std::string& title, const std::string& ride_id,
                                const std::filesystem::path& fit_file) {
    // Title and ride id are escaped because an '&' in a title would otherwise begin a new query
    // parameter.
    HttpCall call{api_url(source, "/api/v1/athlete/0/activities?name=" + https::url_escape(title) +
                                      "&external_id=" + https::url_escape(ride_id)),
                  key, source.upload_time_limit};
    // Setting the file is what makes perform send a POST.
    call.file_part = fit_file;
    auto answer = perform(source, call);
    if (auto* failed = std::get_if<ApiFailure>(&answer)) return *failed;
    const auto& http = std::get<HttpAnswer>(answer);
    if (http.status / 100 != 2) return failure_of(http);
    // The server has accepted the ride by now, so nothing below may turn into a failure: that
    // would invite a second upload. A body without a usable id just leaves activity_id unset.
    Uploaded uploaded;
    const Json json = Json::parse(http.body, nullptr, false);
    if (json.is_object()) {
        if (auto it = json.find("id"); it != json.end()) {
            if (auto id = id_text(*it); id && plain_id(*id)) uploaded.activity_id = *id;
        }
    }
    return uploaded;
}

ApiResult<std::vector<PlannedEvent>> fetch_planned(const IntervalsSource& source,
                                                   const std::string& key,
                                                   const std::string& oldest,
                                                   const std::string& newest) {
    // The fourth field replaces the default body limit of 1 MiB, since the answer carries the
    // workout files themselves.
    HttpCall call{api_url(source,
                          "/api/v1/athlete/0/events?category=WORKOUT&ext=zwo&resolve=true"
                          "&oldest=" +
                              https::url_escape(oldest) + "&newest=" + https::url_escape(newest)),
                  key, source.request_time_limit, kMaxEventsBody};
    auto answer = perform(source, call);
    if (auto* failed = std::get_if<ApiFailure>(&answer)) return *failed;
    const auto& http = std::get<HttpAnswer>(answer);
    if (http.status / 100 != 2) return failure_of(http);
    const Json json = Json::parse(http.body, nullptr, false);
    if (!json.is_array()) return unusable_answer("not a JSON array");
    std::vector<PlannedEvent> events;
    for (const Json& item : json) {
        // The cap counts accepted events, so skipped items take no places.
        if (events.size() >= kMaxPlannedEvents) break;
        if (!item.is_object()) continue;
        PlannedEvent event;
        const auto id = item.find("id");
        const auto date = item.find("start_date_local");
        const auto name = item.find("name");
        const auto file = item.find("workout_file_base64");
        // A missing id, date or file costs only this event, not the whole calendar; a missing name
        // is allowed.
        if (id == item.end() || date == item.end() || !date->is_string() || file == item.end() ||
            !file->is_string()) {
            continue;
        }
        const auto id_value = id_text(*id);
        // date_text refers into json and day views the same characters, so both rely on json
        // staying unchanged through the loop.
        const auto& date_text = date->get_ref<const std::string&>();
        // "2026-06-15T00:00:00": the day is what the date starts with.
        const std::string_view day = std::string_view(date_text).substr(0, 10);
        // A date text shorter than ten characters reaches this check as it is, because substr from
        // 0 just returns what there is.
        if (!id_value || !plain_id(*id_value) || !core::is_date_text(day)) continue;
        auto zwo = decode_base64(file->get_ref<const std::string&>());
        if (!zwo) continue;
        event.id = *id_value;
        event.date = date_text.substr(0, 10);
        event.name = name != item.end() && name->is_string() ? bounded(name->get<std::string>())
                                                             : std::string();
        event.zwo = std::move(*zwo);
        events.push_back(std::move(event));
    }
    return events;
}

// The link uses the default site even when the source names another base.
std::string activity_page_url(const std::string& activity_id) {
    return std::string(kDefaultBaseUrl) + "/activities/" + activity_id;
}

}  // namespace pelmora::intervals
