/*
 * Turns the body of an update manifest into a ReleaseManifest, or into a ManifestError whose text
 * tells what is wrong. The body is checked for size, parsed into a JSON tree and then read field
 * by field, each helper being given the path of the enclosing object for its messages. The first
 * fault throws a ReadError, which read_release_manifest turns into the returned error, so a partly
 * filled manifest never gets out.
 */
#include "update/manifest/release_manifest.hpp"

#include "json_reading/json_reading.hpp"

#include <nlohmann/json.hpp>

#include <limits>
#include <stdexcept>

namespace pelmora::update {
namespace {

using Json = nlohmann::json;

// Added to an object that repeats a key. Not valid UTF-8, so no key of a parsed document
// (the parser refuses invalid UTF-8, escapes included) can be this one.
constexpr const char* kRepeatedKey = "\xff\xfe repeated key";

// Carries a message from any depth of the reading up to read_release_manifest; parse rethrows the
// library's exceptions as this type, so one handler covers both.
class ReadError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

std::string type_name(const Json& value) {
    return json_reading::type_word(value.type_name(), value.is_number_float());
}

// Where in the document a value sits, for the error text ("latest.version").
std::string at(std::string_view path, std::string_view key) {
    // "releases[2]" and "version" give "releases[2].version"; at the top level the path is empty
    // and the key stands alone.
    return path.empty() ? std::string(key) : std::string(path) + "." + std::string(key);
}

// Being noreturn, it can end optional_u32 without a return statement after it.
[[noreturn]] void invalid_type(const Json& value, std::string_view expected,
                               std::string_view path) {
    throw ReadError("invalid type: " + type_name(value) + ", expected " + std::string(expected) +
                    " at `" + std::string(path) + "`");
}

// Every object whose fields are read passes through here first, which is where a key repeated
// during parsing becomes an error. A repeat inside an object that is never read goes unreported.
const Json& object(const Json& value, std::string_view path) {
    if (!value.is_object()) invalid_type(value, "a map", path.empty() ? "(document)" : path);
    if (auto it = value.find(kRepeatedKey); it != value.end() && it->is_string()) {
        throw ReadError("duplicate field `" + at(path, it->get<std::string>()) + "`");
    }
    return value;
}

// The pointer leads into the parsed document, so it is valid only while that document lives
// unchanged.
const Json* find(const Json& obj, const char* key) {
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

// A key that is present with null counts as found, so a required string set to null fails as an
// invalid type, not as a missing field.
const Json& required(const Json& obj, const char* key, std::string_view path) {
    const Json* value = find(obj, key);
    if (value == nullptr) throw ReadError("missing field `" + at(path, key) + "`");
    return *value;
}

std::string string_of(const Json& value, std::string_view path) {
    if (!value.is_string()) invalid_type(value, "a string", path);
    return value.get<std::string>();
}

std::string required_string(const Json& obj, const char* key, std::string_view path) {
    return string_of(required(obj, key, path), at(path, key));
}

// Absent and null both mean none.
std::optional<std::string> optional_string(const Json& obj, const char* key,
                                           std::string_view path) {
    const Json* value = find(obj, key);
    if (value == nullptr || value->is_null()) return std::nullopt;
    return string_of(*value, at(path, key));
}

std::optional<std::uint32_t> optional_u32(const Json& obj, const char* key, std::string_view path) {
    const Json* value = find(obj, key);
    if (value == nullptr || value->is_null()) return std::nullopt;
    // The unsigned test must come first, because is_number_integer is true for unsigned numbers
    // too. The second branch is then left with numbers written with a minus sign. 4294967296 is
    // refused as one above the u32 maximum, and 12.0 is a float, so it falls through to the type
    // error.
    if (value->is_number_unsigned()) {
        const auto n = value->get<std::uint64_t>();
        if (n <= std::numeric_limits<std::uint32_t>::max()) return static_cast<std::uint32_t>(n);
        throw ReadError("invalid value: integer `" + std::to_string(n) + "`, expected u32 at `" +
                        at(path, key) + "`");
    }
    if (value->is_number_integer()) {
        throw ReadError("invalid value: integer `" + std::to_string(value->get<std::int64_t>()) +
                        "`, expected u32 at `" + at(path, key) + "`");
    }
    invalid_type(*value, "u32", at(path, key));
}

// Absent means false; present, it must be a boolean.
bool defaulted_bool(const Json& obj, const char* key, std::string_view path) {
    // Unlike the optional readers, this one refuses null, since null is not a boolean.
    const Json* value = find(obj, key);
    if (value == nullptr) return false;
    if (!value->is_boolean()) invalid_type(*value, "a boolean", at(path, key));
    return value->get<bool>();
}

LatestRelease read_latest(const Json& value) {
    const std::string_view path = "latest";
    const Json& obj = object(value, path);
    LatestRelease latest;
    latest.version = required_string(obj, "version", path);
    latest.build = optional_u32(obj, "build", path);
    latest.released_at = required_string(obj, "released_at", path);
    latest.download_url = required_string(obj, "download_url", path);
    latest.notes = optional_string(obj, "notes", path);
    latest.required = defaulted_bool(obj, "required", path);
    return latest;
}

std::vector<ReleaseEntry> read_releases(const Json& doc) {
    std::vector<ReleaseEntry> releases;
    const Json* list = find(doc, "releases");
    // A missing list gives an empty result, but null is refused as not being a sequence.
    if (list == nullptr) return releases;
    if (!list->is_array()) invalid_type(*list, "a sequence", "releases");
    for (std::size_t i = 0; i < list->size(); ++i) {
        const std::string path = "releases[" + std::to_string(i) + "]";
        const Json& obj = object((*list)[i], path);
        // Braced initialisers run left to right, so an entry with several faults reports its
        // version first.
        releases.push_back({required_string(obj, "version", path),
                            required_string(obj, "released_at", path),
                            required_string(obj, "download_url", path)});
    }
    return releases;
}

// The whole body as one JSON value; an object that repeats a key is marked with the key.
Json parse(std::string_view body) {
    // The tracker has to remember keys across callback events, so it lives outside the lambda and
    // is captured by reference for the length of this one parse.
    json_reading::RepeatedKeys keys;
    const Json::parser_callback_t track = [&keys](int, Json::parse_event_t event, Json& parsed) {
        return keys.track(event, parsed, kRepeatedKey);
    };
    // The handler takes the library's base exception because parsing can also fail with
    // out_of_range, as for a number too large for a double.
    try {
        return Json::parse(body.begin(), body.end(), track);
    } catch (const Json::exception& e) {
        // The library's text without its "[json.exception.parse_error.101] " prefix.
        std::string text = e.what();
        if (const auto close = text.find("] ");
            text.starts_with("[json.exception.") && close != std::string::npos) {
            text.erase(0, close + 2);
        }
        throw ReadError(text);
    }
}

}  // namespace

std::variant<ReleaseManifest, ManifestError> read_release_manifest(std::string_view body) {
    // Checked before parsing, so an oversized body costs no parse; a body of exactly the limit is
    // accepted.
    if (body.size() > kMaxManifestBytes) return ManifestError{"body is larger than 1 MiB"};
    try {
        // obj and the helpers' pointers refer into doc, which must outlive them; the manifest gets
        // copies of the strings and does not depend on it.
        const Json doc = parse(body);
        const Json& obj = object(doc, "");
        ReleaseManifest manifest;
        manifest.app = required_string(obj, "app", "");
        manifest.latest = read_latest(required(obj, "latest", ""));
        manifest.minimum_version = optional_string(obj, "minimum_version", "");
        manifest.releases = read_releases(obj);
        return manifest;
    } catch (const ReadError& e) {
        return ManifestError{e.what()};
    }
}

}  // namespace pelmora::update
