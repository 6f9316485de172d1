// The part of a health database the Health bridge uses: availability, the rider's access,
// profile characteristics and samples, and saving a workout. The bridge owns the logic (status
// codes, documents, metadata); a store only talks to the platform. The Linux build ships a
// store that reports Health unavailable; tests install one that keeps everything in memory.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace pelmora::health {

enum class BiologicalSex { NotSet, Female, Male, Other };

// The quantity types the profile import reads, each in the unit the bridge asks for.
enum class QuantityType {
    BodyMassKilograms,
    HeightMetres,
    RestingHeartRatePerMinute,
};

// What an asynchronous request reported: success, or a failure with the platform's
// description when it gave one.
struct StoreOutcome {
    bool success = false;
    std::optional<std::string> error_description;
};

using MetadataValue = std::variant<bool, double, std::string>;
struct MetadataEntry {
    std::string key;
    MetadataValue value;
    bool operator==(const MetadataEntry&) const = default;
};

inline constexpr int kCyclingActivityType = 13;

struct StoredWorkout {
    int activity_type = kCyclingActivityType;
    std::chrono::system_clock::time_point start;
    std::chrono::system_clock::time_point end;
    double energy_kcal = 0;
    double distance_m = 0;
    std::vector<MetadataEntry> metadata;
};

class HealthStore {
  public:
    virtual ~HealthStore() = default;
    virtual bool is_health_data_available() = 0;
    // Asks to share workouts and to read date of birth, biological sex, body mass, height and
    // resting heart rate. Blocks until answered.
    virtual StoreOutcome request_authorization() = 0;
    // The year of the date of birth; nothing when unknown or unreadable.
    virtual std::optional<int> date_of_birth_year() = 0;
    // Nothing when it cannot be read.
    virtual std::optional<BiologicalSex> biological_sex() = 0;
    // The most recent sample's value, in the type's unit.
    virtual std::optional<double> latest_quantity(QuantityType type) = 0;
    virtual StoreOutcome save_workout(const StoredWorkout& workout) = 0;
};

// The store the bridge uses: the one built for this platform unless another was installed.
HealthStore& health_store();
// Installs a store for the rest of the process (tests); nullptr puts the built-in one back.
void use_health_store(HealthStore* store);

}  // namespace pelmora::health
