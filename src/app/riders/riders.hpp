// The riders and the settings kept beside them in config.json: the profiles and the active
// one, the saved device of each role, the switches and the companion's pairing. Pages read
// them through `config()`; every change is an operation here and is saved at once, but for
// the profile page's edits, which are saved when the page is left. Ages and maximum heart
// rates come from the model's clock. Main thread.
#pragma once

#include "app/riders/health_profile_update.hpp"
#include "core/clock.hpp"
#include "core/device_role.hpp"
#include "core/saved_device.hpp"
#include "storage/config.hpp"
#include "storage/config_dir.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelmora::app {

class Riders {
  public:
    Riders(storage::ConfigLocation location, core::WallNow wall_now);

    const storage::AppConfig& config() const { return config_; }
    const storage::RiderProfile& active() const { return config_.active_profile(); }
    // The rider of a ride; the active one when the ride's rider is gone.
    const storage::RiderProfile& rider_or_active(std::string_view profile_id) const;
    // This year on the model's clock, and what it makes of the rider's age.
    std::optional<std::uint16_t> current_year() const;
    std::uint16_t max_hr_bpm(const storage::RiderProfile& rider) const;
    std::uint16_t active_max_hr_bpm() const { return max_hr_bpm(active()); }

    // --- Riders (each saved)
    bool switch_to(std::string_view profile_id);
    void add();  // "Rider N", made active
    bool remove_active();
    // The profile page's edit of the active rider, brought into the page's ranges; kept until
    // `save_edits` (the page is left, or "Save Profile").
    void edit_active(storage::RiderProfile edited);
    // Brings a stored rider's values into the ranges the page offers, so what the page shows
    // is what is kept.
    void keep_active_in_ranges();
    // An FTP the rides or a ramp test gave (the caller saves it like an edit).
    void set_ftp(std::uint16_t ftp);
    // The CP and W′ the rides gave, brought into the page's ranges (saved like an edit).
    void set_critical_power(core::CpValues values);
    // A health database's values for the active rider, checked and applied (not saved).
    HealthUpdateOutcome take_health_values(const HealthProfile& update);

    // --- Settings (each saved)
    void remember(core::DeviceRole role, core::SavedDevice device);
    void set_companion_enabled(bool enabled);
    void set_health_sync_enabled(bool enabled);
    // The owner's operations that change what no page edits (the companion's pairing, the
    // riders' service links): change, then `save`.
    storage::AppConfig& edit() { return config_; }

    void save();
    // Configuration writes since start, for tests and logs.
    std::uint64_t saves() const { return saves_; }
    // No configuration existed before this start: nobody has told Torvel who rides yet.
    bool first_start() const { return first_start_; }

  private:
    storage::ConfigLocation location_;
    core::WallNow wall_now_;
    bool first_start_;
    storage::AppConfig config_;
    std::uint64_t saves_ = 0;
};

}  // namespace pelmora::app
