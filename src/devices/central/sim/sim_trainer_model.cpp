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

void put_u16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
}  // namespace

double SimTrainerModel::noise(double amplitude) {
    return std::uniform_real_distribution<double>(-amplitude, amplitude)(random_);
}

void SimTrainerModel::step(double seconds) {
    if (seconds <= 0) return;
    const double demand = stopped_ ? 0.0 : (target_w_ ? *target_w_ : kFreeRidePowerW);
    smooth_power_w_ += (demand - smooth_power_w_) * (1.0 - std::exp(-seconds / kLagSeconds));
    const bool riding = smooth_power_w_ >= 1.0;
    power_w_ = riding ? std::max(0.0, smooth_power_w_ + noise(3.0)) : 0.0;
    cadence_rpm_ = riding ? 88.0 + noise(2.0) : 0.0;
    // Flat road, rider and bike: power ≈ 0.19 · v³ (v in m/s).
    const double speed_ms = std::cbrt(power_w_ / 0.19);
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
            target_w_ = read_u16le(message, 1);
            stopped_ = false;
            return reply(kSuccess);
        case 0x07:
            stopped_ = false;
            return reply(kSuccess);
        case 0x08:
            if (message.size() < 2) return reply(kInvalidParameter);
            if (message[1] == 0x01) {
                stopped_ = true;
                target_w_.reset();
            }
            return reply(kSuccess);
        default:
            return reply(kNotSupported);
    }
}

void SimTrainerModel::link_lost() {
    has_control_ = false;
    target_w_.reset();
}

std::vector<std::uint8_t> SimTrainerModel::indoor_bike_data() const {
    // Flags: speed (bit 0 clear), cadence, total distance, power.
    std::vector<std::uint8_t> out = {0x54, 0x00};
    put_u16(out, static_cast<std::uint32_t>(std::lround(std::min(speed_kmh_, 655.0) * 100.0)));
    put_u16(out, static_cast<std::uint32_t>(std::lround(cadence_rpm_ * 2.0)));
    const auto distance = static_cast<std::uint32_t>(distance_m_) & 0xFFFFFF;
    out.push_back(static_cast<std::uint8_t>(distance & 0xFF));
    out.push_back(static_cast<std::uint8_t>((distance >> 8) & 0xFF));
    out.push_back(static_cast<std::uint8_t>((distance >> 16) & 0xFF));
    put_u16(out, static_cast<std::uint32_t>(std::lround(std::min(power_w_, 65535.0))));
    return out;
}

}  // namespace pelmora::devices::central::sim
