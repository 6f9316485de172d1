/*
 * Simulates a rider on a trainer that obeys control messages. control_point() stores a power
 * target or a grade, step() turns it into lagged power and then into cadence, speed and distance,
 * and indoor_bike_data() encodes the values of the last step. Control must be requested before
 * other commands are accepted, and again after link_lost().
 */
#include "devices/central/sim/sim_trainer_model.hpp"

#include <algorithm>
#include <cmath>

namespace pelmora::devices::central::sim {

namespace {
constexpr std::uint8_t kResponseCode = 0x80;
constexpr std::uint8_t kSuccess = 0x01;
constexpr std::uint8_t kNotSupported = 0x02;
constexpr std::uint8_t kInvalidParameter = 0x03;
constexpr std::uint8_t kControlNotPermitted = 0x05;

constexpr double kGravity = 9.81;

void put_u16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

std::int16_t read_s16le(Bytes bytes, std::size_t offset) {
    return static_cast<std::int16_t>(read_u16le(bytes, offset));
}
}  // namespace

std::vector<std::uint8_t> SimTrainerModel::supported_power_range() {
    return {0x00, 0x00, 0xDC, 0x05, 0x01, 0x00};  // 0, 1500, 1
}

std::vector<std::uint8_t> SimTrainerModel::supported_inclination_range() {
    return {0x9C, 0xFF, 0x96, 0x00, 0x05, 0x00};  // −100, 150, 5 tenths of a percent
}

double SimTrainerModel::rider_power_on_grade(double grade_percent) {
    // A flat road gives 150 W and a 5 % climb 225 W; the 60 W floor is met at −6 %.
    return std::clamp(150.0 + 15.0 * grade_percent, 60.0, 400.0);
}

double SimTrainerModel::road_speed_ms(double power_w, double grade_percent, double crr, double cw) {
    const double slope = std::sin(std::atan(grade_percent / 100.0));
    const auto demand = [&](double v) {
        return v * kRiderMassKg * kGravity * (crr + slope) + cw * v * v * v;
    };
    // Past its dip downhill the demand only grows with speed: halve the bracket to the root.
    double low = 0.0, high = 40.0;
    // Speed is capped at 40 m/s (144 km/h); past this check the demand at `high` is at least the
    // power, so the root lies inside the bracket.
    if (demand(high) < power_w) return high;
    for (int i = 0; i < 60; ++i) {
        const double mid = (low + high) / 2;
        (demand(mid) < power_w ? low : high) = mid;
    }
    return (low + high) / 2;
}

double SimTrainerModel::noise(double amplitude) {
    return std::uniform_real_distribution<double>(-amplitude, amplitude)(random_);
}

void SimTrainerModel::step(double seconds) {
    if (seconds <= 0) return;
    double demand = kFreeRidePowerW;
    // A target at or above the rider's limit stops the legs altogether; the limit has no effect on
    // a grade or a free ride.
    const bool spent = rider_limit_w_ && target_w_ && *target_w_ >= *rider_limit_w_;
    if (stopped_ || spent) {
        demand = 0.0;
    } else if (target_w_) {
        demand = *target_w_;
    } else if (grade_percent_) {
        demand = rider_power_on_grade(*grade_percent_);
    }
    // The exponential form ties the lag to elapsed time and not to step size: under a constant
    // demand, about 63 % of the gap is closed after kLagSeconds.
    smooth_power_w_ += (demand - smooth_power_w_) * (1.0 - std::exp(-seconds / kLagSeconds));
    // The smoothed power only approaches zero, so below 1 W it counts as not riding. Noise goes on
    // the output and not back into the smoothed value, where it would build up.
    const bool riding = smooth_power_w_ >= 1.0;
    power_w_ = riding ? std::max(0.0, smooth_power_w_ + noise(3.0)) : 0.0;
    const double cadence = rider_cadence_rpm_.value_or(88.0);
    cadence_rpm_ = riding && !spent ? cadence + noise(2.0) : 0.0;
    // Flat road, rider and bike: power ≈ 0.19 · v³ (v in m/s); on a simulated road, its model.
    const double speed_ms =
        grade_percent_ ? (riding ? road_speed_ms(power_w_, *grade_percent_, crr_, cw_) : 0.0)
                       : std::cbrt(power_w_ / 0.19);
    // Without a grade, 150 W gives about 9.24 m/s, or 33.3 km/h.
    speed_kmh_ = speed_ms * 3.6;
    distance_m_ += speed_ms * seconds;
}

std::vector<std::uint8_t> SimTrainerModel::control_point(Bytes message) {
    if (message.empty()) return {kResponseCode, 0x00, kNotSupported};
    const std::uint8_t op = message[0];
    auto reply = [op](std::uint8_t result) {
        return std::vector<std::uint8_t>{kResponseCode, op, result};
    };
    if (op == 0x00) {
        has_control_ = true;
        return reply(kSuccess);
    }
    if (!has_control_) return reply(kControlNotPermitted);
    switch (op) {
        case 0x05:
            if (message.size() < 3) return reply(kInvalidParameter);
            // Setting a target clears the grade, and op 0x11 does the reverse, so that step()
            // follows the latest command.
            target_w_ = read_u16le(message, 1);
            grade_percent_.reset();
            stopped_ = false;
            return reply(kSuccess);
        case 0x11:
            if (message.size() < 7) return reply(kInvalidParameter);
            // A value of 500 in bytes 3 and 4 means a grade of 5 %; bytes 1 and 2 are not used.
            grade_percent_ = read_s16le(message, 3) / 100.0;
            crr_ = message[5] * 0.0001;
            cw_ = message[6] * 0.01;
            target_w_.reset();
            stopped_ = false;
            return reply(kSuccess);
        case 0x07:
            // Ends a stop but restores no setpoint: stopping cleared both, so the rider goes on at
            // free-ride power until a new one comes.
            stopped_ = false;
            return reply(kSuccess);
        case 0x08:
            if (message.size() < 2) return reply(kInvalidParameter);
            if (message[1] == 0x01) {
                stopped_ = true;
                target_w_.reset();
                grade_percent_.reset();
            }
            return reply(kSuccess);
        default:
            return reply(kNotSupported);
    }
}

// Control and setpoints go with the link; the stop flag, the smoothed power and the distance carry
// over to the next one.
void SimTrainerModel::link_lost() {
    has_control_ = false;
    target_w_.reset();
    grade_percent_.reset();
}

std::vector<std::uint8_t> SimTrainerModel::indoor_bike_data() const {
    // Flags: speed (bit 0 clear), cadence, total distance, power.
    std::vector<std::uint8_t> out = {0x54, 0x00};
    put_u16(out, static_cast<std::uint32_t>(std::lround(std::min(speed_kmh_, 655.0) * 100.0)));
    put_u16(out, static_cast<std::uint32_t>(std::lround(cadence_rpm_ * 2.0)));
    // Whole metres in 24 bits, low byte first; the count starts again at 16,777,216 m.
    const auto distance = static_cast<std::uint32_t>(distance_m_) & 0xFFFFFF;
    out.push_back(static_cast<std::uint8_t>(distance & 0xFF));
    out.push_back(static_cast<std::uint8_t>((distance >> 8) & 0xFF));
    out.push_back(static_cast<std::uint8_t>((distance >> 16) & 0xFF));
    put_u16(out, static_cast<std::uint32_t>(std::lround(std::min(power_w_, 65535.0))));
    return out;
}

}  // namespace pelmora::devices::central::sim
