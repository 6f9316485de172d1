// ride_analysis.json: the figures of every stored ride, keyed by ride id, so the history and
// its progress charts need no ride file at hand. Written whole and atomically; an unreadable
// file is kept aside before it is replaced. Main thread (or the thread that rebuilds it).
#pragma once

#include "core/analysis/ride_analysis.hpp"
#include "storage/config_dir.hpp"

#include <map>
#include <optional>
#include <string>

namespace pelmora::storage {

inline constexpr const char* kRideAnalysisFileName = "ride_analysis.json";

using RideAnalyses = std::map<std::string, core::RideAnalysis>;  // by ride id

struct LoadedAnalyses {
    RideAnalyses rides;
    // The file was missing or could not be read: it must be rebuilt from the ride files.
    bool needs_rebuild = false;
};

LoadedAnalyses load_ride_analyses(const ConfigLocation& location);
// The reason when it could not be written.
std::optional<std::string> save_ride_analyses(const ConfigLocation& location,
                                              const RideAnalyses& rides);

}  // namespace pelmora::storage
