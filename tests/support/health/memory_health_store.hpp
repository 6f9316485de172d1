// A health database in memory for tests: values to read, answers to give, and every workout
// the bridge saved. Installed into the bridge for its lifetime. `SignedForHealth` puts a
// signing tool on a private PATH that reports the Health entitlement, so the application's
// availability check reaches the bridge.
#pragma once

#include "health/health_store.hpp"
#include "support/temp_dir.hpp"

#include <map>
#include <string>
#include <vector>

namespace pelmora::testing {

class MemoryHealthStore final : public health::HealthStore {
  public:
    MemoryHealthStore();
    ~MemoryHealthStore() override;
    MemoryHealthStore(const MemoryHealthStore&) = delete;
    MemoryHealthStore& operator=(const MemoryHealthStore&) = delete;

    bool available = true;
    health::StoreOutcome authorization{true, std::nullopt};
    health::StoreOutcome save_outcome{true, std::nullopt};
    std::optional<int> birth_year;
    std::optional<health::BiologicalSex> sex;
    std::map<health::QuantityType, double> latest;
    std::vector<health::StoredWorkout> saved;
    int calls = 0;  // every request but availability

    bool is_health_data_available() override { return available; }
    health::StoreOutcome request_authorization() override;
    std::optional<int> date_of_birth_year() override;
    std::optional<health::BiologicalSex> biological_sex() override;
    std::optional<double> latest_quantity(health::QuantityType type) override;
    health::StoreOutcome save_workout(const health::StoredWorkout& workout) override;
};

class SignedForHealth {
  public:
    SignedForHealth();
    // The search path holding only the signing tool.
    std::string path() const { return dir_.path().string(); }

  private:
    TempDir dir_;
};

}  // namespace pelmora::testing
