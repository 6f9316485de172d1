// The JSON text of one stored ride with fixed values, as ride_history.json holds it, for the
// record reader and history tests to vary.
#pragma once

#include <string>

namespace pelmora::testing {

// `owner_keys` stands right after the id (e.g. R"("profile_id": "p1", )"; older files have
// none), and `tail` (e.g. R"(, "title": "again")") right before the last key, energy_kj.
std::string ride_record_text(const std::string& id, const std::string& owner_keys,
                             const std::string& tail = "");

}  // namespace pelmora::testing
