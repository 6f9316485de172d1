// Our FIT files as the FIT SDK's own JavaScript decoder reads them (tests/storage/fit/
// decode_fit.mjs): what a training log would see. The SDK comes from npm with the test set-up.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>

namespace pelmora::testing {

// The decoder's view of the file; an empty object (and a test failure) when the SDK is missing.
nlohmann::json decode_with_fit_sdk(const std::filesystem::path& file);

}  // namespace pelmora::testing
