// The JSON form of a stored ride, as kept in ride_history.json. Any thread.
#pragma once

#include "core/ride_record.hpp"
#include "storage/json_writer.hpp"

#include <optional>
#include <string>

namespace pelmora::storage {

// Keys in field order; started_at as RFC 3339 text with Z for a zero offset.
json::Json to_json(const core::RideRecord& record);

// Nothing (and the reader's error text, e.g. "missing field `energy_kj`") when the value is
// not a valid record. started_at comes back in local time; kind may also be the one-key
// object form ({"Workout": null}).
std::optional<core::RideRecord> ride_record_from_json(const json::Json& value,
                                                      std::string* error = nullptr);

}  // namespace pelmora::storage
