// The Bluetooth assigned numbers of the services and characteristics the program uses.
// Each is expanded with the Bluetooth base UUID before comparing (see central/uuid.hpp).
#pragma once

#include <cstdint>

namespace pelmora::devices::gatt {

inline constexpr std::uint16_t kFitnessMachineService = 0x1826;
inline constexpr std::uint16_t kCyclingPowerService = 0x1818;
inline constexpr std::uint16_t kCyclingSpeedCadenceService = 0x1816;
inline constexpr std::uint16_t kHeartRateService = 0x180D;

inline constexpr std::uint16_t kIndoorBikeData = 0x2AD2;
inline constexpr std::uint16_t kFitnessMachineStatus = 0x2ADA;
inline constexpr std::uint16_t kFitnessMachineControlPoint = 0x2AD9;
inline constexpr std::uint16_t kSupportedInclinationRange = 0x2AD5;
inline constexpr std::uint16_t kSupportedPowerRange = 0x2AD8;
inline constexpr std::uint16_t kCyclingPowerMeasurement = 0x2A63;
inline constexpr std::uint16_t kCscMeasurement = 0x2A5B;
inline constexpr std::uint16_t kHeartRateMeasurement = 0x2A37;

}  // namespace pelmora::devices::gatt
