// The devices as the model sees them: each role's connection, the live readings (0 while a
// device is gone or silent) and what the trainer can hold. Power comes from the power meter
// while it is live, else from the trainer; cadence from the power meter (when it reports
// crank revolutions), else the cadence sensor, else the trainer. The ride reads it through
// `readings()` and `trainer()`. Main thread.
#pragma once

#include "app/ride/readings.hpp"
#include "core/clock.hpp"
#include "devices/ble_messages.hpp"

#include <array>
#include <cstdint>
#include <optional>

namespace pelmora::app {

class SensorView {
  public:
    using TimePoint = core::MonotonicClock::time_point;

    // --- What the device manager reported (the frame's device events)
    void status(devices::DeviceRole role, devices::ConnectionState state);
    void trainer_status(devices::ConnectionState state) {
        status(devices::DeviceRole::Trainer, state);
    }
    void hr_status(devices::ConnectionState state) {
        status(devices::DeviceRole::HeartRate, state);
    }
    void trainer_data(const devices::event::TrainerData& data, TimePoint at);
    void heart_rate(std::uint16_t bpm, TimePoint at);
    void power_meter_data(const devices::event::PowerMeterData& data, TimePoint at);
    void cadence_data(float cadence_rpm, TimePoint at);
    void trainer_capabilities(const devices::TrainerCapabilities& capabilities);
    // Zeroes the readings of a device that is gone or has been silent for 3 s, and chooses
    // the source of power and cadence again.
    void expire(TimePoint now);

    devices::ConnectionState state(devices::DeviceRole role) const { return states_[index(role)]; }
    bool connected(devices::DeviceRole role) const {
        return state(role) == devices::ConnectionState::Connected;
    }
    devices::ConnectionState trainer_state() const { return state(devices::DeviceRole::Trainer); }
    devices::ConnectionState hr_state() const { return state(devices::DeviceRole::HeartRate); }
    bool trainer_connected() const { return connected(devices::DeviceRole::Trainer); }
    bool hr_connected() const { return connected(devices::DeviceRole::HeartRate); }
    // Whether the device's readings are real this frame: connected and notified in the last
    // 3 s. Otherwise its metrics read 0, the ride records no sample of them, and the
    // dashboard shows "--".
    bool trainer_live() const { return trainer_live_; }
    bool hr_live() const { return hr_live_; }
    bool power_meter_live() const { return meter_live_; }
    bool cadence_sensor_live() const { return sensor_live_; }
    // The power shown is the power meter's (not the trainer's).
    bool power_from_meter() const { return meter_live_; }
    // The trainer's own power, whatever gives the power shown.
    float trainer_power_w() const { return trainer_live_ ? trainer_.power_w : 0.0f; }

    Readings readings() const;
    TrainerAbility trainer() const;

    // --- Live metrics, as the dashboard shows them
    float power_w = 0;
    float cadence_rpm = 0;
    float speed_kmh = 0;
    std::uint16_t heart_rate_bpm = 0;

  private:
    static std::size_t index(devices::DeviceRole role) { return static_cast<std::size_t>(role); }
    void choose_sources();

    std::array<devices::ConnectionState, devices::kDeviceRoles.size()> states_{};
    std::array<std::optional<TimePoint>, devices::kDeviceRoles.size()> reading_at_{};
    // The power meter's crank cadence, when its last notifications carried one.
    std::optional<TimePoint> meter_cadence_at_;
    devices::event::TrainerData trainer_;
    float meter_power_w_ = 0;
    float meter_cadence_rpm_ = 0;
    float sensor_cadence_rpm_ = 0;
    bool trainer_live_ = false;
    bool hr_live_ = false;
    bool meter_live_ = false;
    bool meter_cadence_live_ = false;
    bool sensor_live_ = false;
    // The trainer's running total; absent until it reports one (0 is a trainer without it).
    std::optional<float> trainer_total_m_;
    // What the trainer last connected told; a trainer not yet described counts as
    // controllable with the default ranges.
    devices::TrainerCapabilities capabilities_;
};

}  // namespace pelmora::app
