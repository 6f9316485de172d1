// The devices as the model sees them: each role's connection, the live readings (0 while a
// device is gone or silent) and what the trainer can hold. The ride reads it through
// `readings()` and `trainer()`. Main thread.
#pragma once

#include "app/ride/readings.hpp"
#include "core/clock.hpp"
#include "devices/ble_messages.hpp"

#include <cstdint>
#include <optional>

namespace pelmora::app {

class SensorView {
  public:
    // --- What the device manager reported (the frame's device events)
    void trainer_status(devices::ConnectionState state);
    void hr_status(devices::ConnectionState state);
    void trainer_data(const devices::event::TrainerData& data, core::MonotonicClock::time_point at);
    void heart_rate(std::uint16_t bpm, core::MonotonicClock::time_point at);
    void trainer_capabilities(const devices::TrainerCapabilities& capabilities);
    // Zeroes the readings of a device that is gone or has been silent for 3 s.
    void expire(core::MonotonicClock::time_point now);

    devices::ConnectionState trainer_state() const { return trainer_state_; }
    devices::ConnectionState hr_state() const { return hr_state_; }
    bool trainer_connected() const { return trainer_state_ == devices::ConnectionState::Connected; }
    bool hr_connected() const { return hr_state_ == devices::ConnectionState::Connected; }
    // Whether the device's readings are real this frame: connected and notified in the last
    // 3 s. Otherwise its metrics read 0, the ride records no sample of them, and the
    // dashboard shows "--".
    bool trainer_live() const { return trainer_live_; }
    bool hr_live() const { return hr_live_; }

    Readings readings() const;
    TrainerAbility trainer() const;

    // --- Live metrics, as the dashboard shows them
    float power_w = 0;
    float cadence_rpm = 0;
    float speed_kmh = 0;
    std::uint16_t heart_rate_bpm = 0;

  private:
    devices::ConnectionState trainer_state_ = devices::ConnectionState::Disconnected;
    devices::ConnectionState hr_state_ = devices::ConnectionState::Disconnected;
    std::optional<core::MonotonicClock::time_point> trainer_reading_at_;
    std::optional<core::MonotonicClock::time_point> hr_reading_at_;
    bool trainer_live_ = false;
    bool hr_live_ = false;
    // The trainer's running total; absent until it reports one (0 is a trainer without it).
    std::optional<float> trainer_total_m_;
    // What the trainer last connected told; a trainer not yet described counts as
    // controllable with the default ranges.
    devices::TrainerCapabilities capabilities_;
};

}  // namespace pelmora::app
