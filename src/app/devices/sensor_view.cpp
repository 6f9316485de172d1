/*
 * Device events leave their latest raw values here, each stamped with its arrival time, and two
 * later steps turn them into what the pages and the ride read. `expire()` decides from connection
 * and age which devices are live; `choose_sources()` then picks power, cadence and speed by those
 * live flags. Trainer, meter and cadence events also choose again at once, while a disconnect or a
 * new heart rate changes the live flags only at the next `expire()`. So `expire()` has to run
 * after a frame's events and before `readings()`.
 */
#include "app/devices/sensor_view.hpp"

namespace pelmora::app {
namespace {

using devices::DeviceRole;

// A reading older than this is no longer the rider's: the device went quiet.
constexpr auto kReadingLifetime = std::chrono::seconds(3);

// The limit is inclusive: a reading taken at 10.0 s is still fresh at 13.0 s and stale just after.
// No reading at all is never fresh.
bool fresh(const std::optional<SensorView::TimePoint>& at, SensorView::TimePoint now) {
    return at && now - *at <= kReadingLifetime;
}

}  // namespace

void SensorView::status(DeviceRole role, devices::ConnectionState state) {
    states_[index(role)] = state;
    if (!connected(role)) {
        // Without this, a device that reconnects within 3 s would show its old reading as live
        // before it has sent a new one.
        reading_at_[index(role)].reset();
        if (role == DeviceRole::PowerMeter) meter_cadence_at_.reset();
    }
}

void SensorView::trainer_data(const devices::event::TrainerData& data, TimePoint at) {
    trainer_ = data;
    // 0 is a trainer without a distance field; the ride follows a real total.
    if (data.distance_m > 0) trainer_total_m_ = data.distance_m;
    reading_at_[index(DeviceRole::Trainer)] = at;
    // A notification that arrives while the trainer isn't connected is stored, but doesn't make it
    // live.
    trainer_live_ = trainer_connected();
    choose_sources();
}

void SensorView::heart_rate(std::uint16_t bpm, TimePoint at) {
    heart_rate_bpm = bpm;
    reading_at_[index(DeviceRole::HeartRate)] = at;
}

void SensorView::power_meter_data(const devices::event::PowerMeterData& data, TimePoint at) {
    if (data.power_w) {
        meter_power_w_ = *data.power_w;
        reading_at_[index(DeviceRole::PowerMeter)] = at;
        meter_live_ = connected(DeviceRole::PowerMeter);
    }
    // Cadence has its own time stamp, so a meter that goes on sending power but no crank data
    // loses only its cadence after 3 s, and the cadence sensor or trainer takes over.
    if (data.cadence_rpm) {
        meter_cadence_rpm_ = *data.cadence_rpm;
        meter_cadence_at_ = at;
        meter_cadence_live_ = connected(DeviceRole::PowerMeter);
    }
    choose_sources();
}

void SensorView::cadence_data(float cadence, TimePoint at) {
    sensor_cadence_rpm_ = cadence;
    reading_at_[index(DeviceRole::CadenceSensor)] = at;
    sensor_live_ = connected(DeviceRole::CadenceSensor);
    choose_sources();
}

void SensorView::trainer_capabilities(const devices::TrainerCapabilities& capabilities) {
    capabilities_ = capabilities;
}

void SensorView::expire(TimePoint now) {
    const auto live = [&](DeviceRole role) {
        return connected(role) && fresh(reading_at_[index(role)], now);
    };
    trainer_live_ = live(DeviceRole::Trainer);
    hr_live_ = live(DeviceRole::HeartRate);
    meter_live_ = live(DeviceRole::PowerMeter);
    meter_cadence_live_ = connected(DeviceRole::PowerMeter) && fresh(meter_cadence_at_, now);
    sensor_live_ = live(DeviceRole::CadenceSensor);
    // Heart rate has one source and no raw copy, so it is zeroed here and not in
    // `choose_sources()`.
    if (!hr_live_) heart_rate_bpm = 0;
    choose_sources();
}

void SensorView::choose_sources() {
    // With the meter at 210 W and the trainer at 200 W this gives 210; once the meter goes silent
    // 200, and with both silent 0.
    power_w = meter_live_ ? meter_power_w_ : trainer_live_ ? trainer_.power_w : 0.0f;
    cadence_rpm = meter_cadence_live_ ? meter_cadence_rpm_
                  : sensor_live_      ? sensor_cadence_rpm_
                  : trainer_live_     ? trainer_.cadence_rpm
                                      : 0.0f;
    speed_kmh = trainer_live_ ? trainer_.speed_kmh : 0.0f;
}

Readings SensorView::readings() const {
    // Filled by position, so the order must follow the fields of `Readings`. The trainer's total
    // stays after the trainer goes silent.
    Readings r{power_w,       cadence_rpm, speed_kmh,       heart_rate_bpm,
               trainer_live_, hr_live_,    trainer_total_m_};
    r.power_meter_live = meter_live_;
    r.cadence_live = meter_cadence_live_ || sensor_live_;
    r.cadence_sensor_live = sensor_live_;
    r.trainer_cadence = trainer_.has_cadence;
    return r;
}

TrainerAbility SensorView::trainer() const {
    return {trainer_connected(), capabilities_.controllable, capabilities_.power,
            capabilities_.inclination};
}

}  // namespace pelmora::app
