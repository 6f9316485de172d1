/*
 * Owns the loaded configuration and makes the changes to its riders and switches. Switching,
 * adding and removing riders, the settings and remembered devices are counted in saves_ within the
 * call; edits to the active rider's values change memory only and wait for a later save(). Values
 * from a health database are checked as a whole before any of them touches the rider.
 */
#include "app/riders/riders.hpp"

#include "app/riders/profile_ranges.hpp"
#include "core/local_date_time.hpp"
#include "core/logging.hpp"
#include "storage/config_dir.hpp"

#include <filesystem>

namespace pelmora::app {
namespace {

constexpr std::string_view kTarget = "pelmora::app::riders";

// A file in either directory is enough. With the error_code overload a failed lookup yields false
// instead of throwing, so an unreadable location counts as having no configuration.
bool configuration_exists(const storage::ConfigLocation& location) {
    std::error_code ec;
    return std::filesystem::exists(location.dir / storage::kConfigFileName, ec) ||
           std::filesystem::exists(location.legacy_dir / storage::kConfigFileName, ec);
}

}  // namespace

Riders::Riders(storage::ConfigLocation location, core::WallNow wall_now)
    : location_(std::move(location)),
      wall_now_(std::move(wall_now)),
      first_start_(!configuration_exists(location_)),
      config_(storage::AppConfig::load(location_)) {}

const storage::RiderProfile& Riders::rider_or_active(std::string_view profile_id) const {
    for (const auto& p : config_.profiles) {
        if (p.id == profile_id) return p;
    }
    return active();
}

std::optional<std::uint16_t> Riders::current_year() const {
    return core::local_year_at(wall_now_());
}

std::uint16_t Riders::max_hr_bpm(const storage::RiderProfile& rider) const {
    return rider.effective_max_hr_bpm(current_year());
}

bool Riders::switch_to(std::string_view profile_id) {
    if (!config_.switch_profile(location_, profile_id)) return false;
    ++saves_;
    return true;
}

void Riders::add() {
    config_.add_profile(location_, "Rider " + std::to_string(config_.profiles.size() + 1));
    ++saves_;
}

bool Riders::remove_active() {
    // A copy, not a reference: the id belongs to the very rider that remove_profile is asked to
    // remove.
    const std::string id = active().id;
    if (!config_.remove_profile(location_, id)) return false;
    ++saves_;
    return true;
}

void Riders::edit_active(storage::RiderProfile edited) {
    storage::RiderProfile& rider = config_.active_profile_mut();
    // The page edits the rider it was shown; its id and service links are not the page's.
    edited.id = rider.id;
    edited.intervals = rider.intervals;
    keep_within_profile_ranges(edited);
    rider = std::move(edited);
}

void Riders::keep_active_in_ranges() {
    keep_within_profile_ranges(config_.active_profile_mut());
}

void Riders::set_ftp(std::uint16_t ftp) {
    config_.active_profile_mut().ftp = ftp;
}

void Riders::set_critical_power(core::CpValues values) {
    storage::RiderProfile& rider = config_.active_profile_mut();
    rider.cp_watts = values.cp_watts;
    rider.w_prime_joules = values.w_prime_joules;
    // Clamped here, before a later save can store them: a CP of 30 W is kept as 50 W.
    keep_within_profile_ranges(rider);
}

HealthUpdateOutcome Riders::take_health_values(const HealthProfile& update) {
    if (update.empty()) return HealthUpdateOutcome::Empty;
    // One year serves both the check and the age estimate, so the two cannot disagree around New
    // Year. Passing the check does not mean being in range: a birth year of 1930 is plausible,
    // then stored as 1940.
    const auto year = current_year();
    if (!plausible_health_update(update, year)) {
        logging::warn(kTarget, "{}", kImpossibleProfileImport);
        return HealthUpdateOutcome::Impossible;
    }
    apply_health_update(config_.active_profile_mut(), update, year);
    return HealthUpdateOutcome::Applied;
}

void Riders::remember(core::DeviceRole role, core::SavedDevice device) {
    config_.saved_devices[role] = std::move(device);
    save();
}

void Riders::set_companion_enabled(bool enabled) {
    config_.companion_enabled = enabled;
    save();
}

void Riders::set_health_sync_enabled(bool enabled) {
    config_.health_sync_enabled = enabled;
    save();
}

void Riders::save() {
    config_.save(location_);
    ++saves_;
}

}  // namespace pelmora::app
