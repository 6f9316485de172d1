// The store of a build without a health database: Health data is never available, so the
// bridge answers every request with its "not available" status before reaching here.
#include "health/health_store.hpp"

namespace pelmora::health {
namespace {

class UnavailableStore final : public HealthStore {
  public:
    bool is_health_data_available() override { return false; }
    StoreOutcome request_authorization() override { return {}; }
    std::optional<int> date_of_birth_year() override { return std::nullopt; }
    std::optional<BiologicalSex> biological_sex() override { return std::nullopt; }
    std::optional<double> latest_quantity(QuantityType) override { return std::nullopt; }
    StoreOutcome save_workout(const StoredWorkout&) override { return {}; }
};

HealthStore* installed = nullptr;

}  // namespace

HealthStore& health_store() {
    static UnavailableStore built_in;
    return installed ? *installed : built_in;
}

void use_health_store(HealthStore* store) {
    installed = store;
}

}  // namespace pelmora::health
