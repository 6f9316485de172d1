// The exact text forms of the storage files: two-space pretty printing with keys in the
// order they were added, 32-bit floats in their shortest round-trip form with a decimal point
// (75.0), absent values as null. Any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace pelmora::storage::json {

using Json = nlohmann::ordered_json;

// Shortest decimal that reads back to the same 32-bit float: "75.0", "68.5", "0.1",
// "1e20", "1.5e-7". Non-finite values have no JSON form and give "null".
std::string format_f32(float value);

// Every floating-point number in a Json built by the storage code holds a 32-bit float, so
// both writers print them with format_f32.
std::string dump_pretty(const Json& value);
std::string dump_compact(const Json& value);

}  // namespace pelmora::storage::json
