// The JSON forms of rider profiles, their sex and remembered devices, as stored in
// config.json. Used by the configuration store; any thread.
#pragma once

#include "core/saved_device.hpp"
#include "storage/json_writer.hpp"
#include "storage/rider_profile.hpp"

#include <optional>
#include <string>

namespace pelmora::storage {

// All nine keys in declaration order, null for an absent birth year or maximum heart rate.
json::Json to_json(const RiderProfile& profile);
json::Json to_json(const core::SavedDevice& device);
json::Json to_json(Sex sex);

// Nothing (and the reader's error text) when the value is not a valid profile.
std::optional<RiderProfile> rider_profile_from_json(const json::Json& value,
                                                    std::string* error = nullptr);

// The readers below raise json::ReadError; they serve the configuration readers.
RiderProfile read_rider_profile(const json::Json& value);
core::SavedDevice read_saved_device(const json::Json& value);
Sex read_sex(const json::Json& value);

}  // namespace pelmora::storage
