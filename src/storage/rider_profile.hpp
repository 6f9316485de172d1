// One rider's identity and physiology, kept in the configuration's profile list, and the
// values derived from it (display initial, age, effective maximum heart rate). Plain value;
// used on the main thread.
#pragma once

#include "core/analysis/critical_power.hpp"
#include "core/local_date_time.hpp"
#include "core/sex.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelmora::storage {

using core::Sex;
using core::sex_from_name;
using core::sex_name;

// The rider's link to intervals.icu, without the key (that lives in the desktop's keyring).
struct IntervalsAccount {
    bool connected = false;
    bool auto_upload = true;
    std::string athlete_name;
    // The server refused the key: uploads wait until the rider connects again.
    bool key_refused = false;

    bool operator==(const IntervalsAccount&) const = default;
};

// The rider's link to Strava, without the tokens or the client secret (those live in the
// desktop's keyring). `client_id` is the rider's own application's, empty for the build's.
struct StravaAccount {
    bool connected = false;
    bool auto_upload = true;
    std::string athlete_name;
    std::string client_id;
    // A refresh did not help: uploads wait until the rider connects again.
    bool reconnect = false;

    bool operator==(const StravaAccount&) const = default;
};

// Field order is the key order of the configuration file. No validation of its own: the
// editors keep values in range.
struct RiderProfile {
    std::string id;
    std::string name;
    std::uint8_t avatar_id = 0;
    std::uint16_t ftp = 200;
    float weight_kg = 75.0f;
    std::uint16_t height_cm = 175;
    Sex sex = Sex::Male;
    std::optional<std::uint16_t> birth_year;
    std::optional<std::uint16_t> max_hr_bpm;
    // Absent until the rider sets them: CP follows the FTP, W′ is 20 kJ.
    std::optional<std::uint16_t> cp_watts;
    std::optional<std::uint32_t> w_prime_joules;
    // The bike's weight for the route speed model; absent means 8 kg.
    std::optional<float> bike_weight_kg;
    // Written only once the rider has connected; older files have none.
    std::optional<IntervalsAccount> intervals;
    std::optional<StravaAccount> strava;

    // A new profile with a fresh random id, the name exactly as given and the defaults above.
    static RiderProfile create(std::string name);

    // The first Unicode-alphanumeric character of the name, upper-cased (possibly to more
    // than one character, as "ß" gives "SS"); "?" when there is none.
    std::string initial() const;

    // Whole years, capped at 100 and never negative; nothing without a birth year or when
    // the current year is unknown. The year comes from the caller's clock.
    std::optional<std::uint16_t> age(std::optional<std::uint16_t> current_year) const;

    // The maximum heart rate used by heart-rate zones: the rider's value clamped to 120..220,
    // else 220 minus the age but at least 120, else 190.
    std::uint16_t effective_max_hr_bpm(std::optional<std::uint16_t> current_year) const;

    // The rider's CP and W′, or their defaults.
    core::CpValues critical_power() const;

    bool operator==(const RiderProfile&) const = default;
};

}  // namespace pelmora::storage
