/*
 * Keeps the last reading of the trainer and the heart rate monitor and decides which still count.
 * Data events only store values and their arrival time; `expire` compares the times with now, sets
 * the live flags and zeroes what is stale. It has to run after the frame's events and before
 * `readings` is taken, or the flags lag behind.
 */
#include "app/sensor_view.hpp"

namespace pelmora::app {
namespace {

// A reading older than this is no longer the rider's: the device went quiet.
constexpr auto kReadingLifetime = std::chrono::seconds(3);

}  // namespace

void SensorView::trainer_status(devices::ConnectionState state) {
    trainer_state_ = state;
    // Forgetting the time keeps a quick reconnect from passing the old reading off as live.
    if (!trainer_connected()) trainer_reading_at_.reset();
}

void SensorView::hr_status(devices::ConnectionState state) {
    hr_state_ = state;
    if (!hr_connected()) hr_reading_at_.reset();
}

void SensorView::trainer_data(const devices::event::TrainerData& data,
                              core::MonotonicClock::time_point at) {
    power_w = data.power_w;
    cadence_rpm = data.cadence_rpm;
    speed_kmh = data.speed_kmh;
    // 0 is a trainer without a distance field; the ride follows a real total.
    if (data.distance_m > 0) trainer_total_m_ = data.distance_m;
    trainer_reading_at_ = at;
}

void SensorView::heart_rate(std::uint16_t bpm, core::MonotonicClock::time_point at) {
    heart_rate_bpm = bpm;
    hr_reading_at_ = at;
}

void SensorView::trainer_capabilities(const devices::TrainerCapabilities& capabilities) {
    capabilities_ = capabilities;
}

void SensorView::expire(core::MonotonicClock::time_point now) {
    // With a reading at 10.0 s, 13.0 s is still fresh and 13.1 s is not; no reading at all is
    // never fresh.
    const auto fresh = [now](const std::optional<core::MonotonicClock::time_point>& at) {
        return at && now - *at <= kReadingLifetime;
    };
    trainer_live_ = trainer_connected() && fresh(trainer_reading_at_);
    if (!trainer_live_) {
        power_w = 0;
        cadence_rpm = 0;
        speed_kmh = 0;
    }
    hr_live_ = hr_connected() && fresh(hr_reading_at_);
    if (!hr_live_) heart_rate_bpm = 0;
}

Readings SensorView::readings() const {
    return {power_w,       cadence_rpm, speed_kmh,       heart_rate_bpm,
            trainer_live_, hr_live_,    trainer_total_m_};
}

TrainerAbility SensorView::trainer() const {
    return {trainer_connected(), capabilities_.controllable, capabilities_.power,
            capabilities_.inclination};
}

}  // namespace pelmora::app
