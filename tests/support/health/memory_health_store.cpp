#include "support/health/memory_health_store.hpp"

#include <filesystem>

namespace pelmora::testing {

MemoryHealthStore::MemoryHealthStore() {
    health::use_health_store(this);
}

MemoryHealthStore::~MemoryHealthStore() {
    // Leaves no store installed instead of putting back an earlier one, so the lifetimes of two
    // stores should not overlap.
    health::use_health_store(nullptr);
}

health::StoreOutcome MemoryHealthStore::request_authorization() {
    ++calls;
    return authorization;
}

std::optional<int> MemoryHealthStore::date_of_birth_year() {
    ++calls;
    return birth_year;
}

std::optional<health::BiologicalSex> MemoryHealthStore::biological_sex() {
    ++calls;
    return sex;
}

std::optional<double> MemoryHealthStore::latest_quantity(health::QuantityType type) {
    ++calls;
    const auto it = latest.find(type);
    // A type the test did not set reads as no value, not as zero.
    if (it == latest.end()) return std::nullopt;
    return it->second;
}

health::StoreOutcome MemoryHealthStore::save_workout(const health::StoredWorkout& workout) {
    ++calls;
    // A refused save is counted but not kept.
    if (save_outcome.success) saved.push_back(workout);
    return save_outcome;
}

SignedForHealth::SignedForHealth() {
    const auto tool = dir_ / "codesign";
    write_file(tool,
               "#!/bin/sh\n"
               "echo '<plist><dict><key>com.apple.developer.healthkit</key><true/></dict>"
               "</plist>'\n");
    // The script needs the execute permission to be run as a command.
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
}

}  // namespace pelmora::testing
