// Client messages from JSON text: the tag may sit anywhere, unknown keys are ignored, and a
// value of the wrong type or range spoils the whole message.
#include "companion/protocol.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace pelmora::companion {
namespace {

using Json = nlohmann::json;

// A key that is absent or null gives nothing; one of the wrong type makes `ok` false.
std::optional<std::uint16_t> read_u16(const Json& obj, const char* key, bool& ok) {
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return std::nullopt;
    // Integers only: a fraction or a sign does not fit an unsigned 16-bit field.
    if (!it->is_number_unsigned()) {
        ok = false;
        return std::nullopt;
    }
    const auto v = it->get<std::uint64_t>();
    if (v > std::numeric_limits<std::uint16_t>::max()) {
        ok = false;
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(v);
}

std::optional<float> read_f32(const Json& obj, const char* key, bool& ok) {
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return std::nullopt;
    if (!it->is_number()) {
        ok = false;
        return std::nullopt;
    }
    const auto v = static_cast<float>(it->get<double>());
    if (!std::isfinite(v)) {  // beyond what a 32-bit float holds
        ok = false;
        return std::nullopt;
    }
    return v;
}

std::optional<Sex> read_sex(const Json& obj, bool& ok) {
    const auto it = obj.find("sex");
    if (it == obj.end() || it->is_null()) return std::nullopt;
    if (it->is_string()) {
        if (auto sex = core::sex_from_name(it->get_ref<const std::string&>())) return sex;
    }
    ok = false;
    return std::nullopt;
}

std::optional<HealthProfile> read_health_profile(const Json& data) {
    if (!data.is_object()) return std::nullopt;
    bool ok = true;
    HealthProfile p;
    p.birth_year = read_u16(data, "birth_year", ok);
    p.sex = read_sex(data, ok);
    p.weight_kg = read_f32(data, "weight_kg", ok);
    p.height_cm = read_u16(data, "height_cm", ok);
    p.resting_hr_bpm = read_u16(data, "resting_hr_bpm", ok);
    if (!ok) return std::nullopt;
    return p;
}

std::optional<CompanionAction> read_action(const Json& obj) {
    const auto it = obj.find("action");
    if (it == obj.end() || !it->is_string()) return std::nullopt;
    const auto& a = it->get_ref<const std::string&>();
    if (a == "pause") return CompanionAction::Pause;
    if (a == "resume") return CompanionAction::Resume;
    if (a == "stop") return CompanionAction::Stop;
    if (a == "skip_interval") return CompanionAction::SkipInterval;
    return std::nullopt;
}

}  // namespace

std::optional<ClientMessage> ClientMessage::from_json(std::string_view text) {
    const Json obj = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (obj.is_discarded() || !obj.is_object()) return std::nullopt;
    const auto tag = obj.find("type");
    if (tag == obj.end() || !tag->is_string()) return std::nullopt;
    const auto& type = tag->get_ref<const std::string&>();

    if (type == "command") {
        if (auto action = read_action(obj)) return ClientMessage{client::Command{*action}};
        return std::nullopt;
    }
    if (type == "request_sync") return ClientMessage{client::RequestSync{}};
    if (type == "import_health_profile") {
        const auto data = obj.find("data");
        if (data == obj.end()) return std::nullopt;
        if (auto payload = read_health_profile(*data))
            return ClientMessage{client::ImportHealthProfile{*payload}};
    }
    return std::nullopt;
}

}  // namespace pelmora::companion
