// The two message types between the UI thread and the device manager thread, and the small
// value types they carry. Plain values: they own their strings and move between threads.
#pragma once

#include "core/channel.hpp"
#include "core/device_role.hpp"
#include "core/saved_device.hpp"
#include "devices/parsers/supported_ranges.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace pelmora::devices {

// What a discovered peripheral looks like from its advertised services: a trainer (Fitness
// Machine), a heart-rate monitor, a power meter (Cycling Power without Fitness Machine), a
// cadence sensor (Cycling Speed and Cadence alone), or none of these.
enum class DeviceKind { Trainer, HeartRate, Unknown, PowerMeter, CadenceSensor };

// The variant name, as shown in debug output.
std::string_view to_string(DeviceKind kind);

using core::DeviceRole;
using core::kDeviceRoles;

// The roles a device's advertised services allow.
struct RoleSet {
    std::uint8_t bits = 0;

    bool has(DeviceRole role) const { return (bits >> static_cast<unsigned>(role)) & 1u; }
    void add(DeviceRole role) {
        bits = static_cast<std::uint8_t>(bits | (1u << static_cast<unsigned>(role)));
    }
    bool empty() const { return bits == 0; }
    bool operator==(const RoleSet&) const = default;
};

struct ScannedDevice {
    std::string id;    // the platform's peripheral identifier; the key of every later command
    std::string name;  // advertised local name, or "Unknown Device"
    DeviceKind kind = DeviceKind::Unknown;
    RoleSet roles = {};  // what its advertised services allow

    bool operator==(const ScannedDevice&) const = default;
};

// The roles the rider may pick for the device: those its services allow; a device that
// advertises none of our services may be tried in any role.
RoleSet offered_roles(const ScannedDevice& device);

// State of one device role; the role counts as connected only in `Connected`.
enum class ConnectionState : std::uint8_t { Disconnected = 0, Connecting = 1, Connected = 2 };

std::string_view to_string(ConnectionState state);

// The saved devices to reconnect automatically; never sent with every entry empty.
using ReconnectPlan = core::SavedDevices;

// What a connected trainer can be asked, learnt as it connects: whether it has a Fitness
// Machine control point at all, and the ranges it reports (none when it has not).
struct TrainerCapabilities {
    bool controllable = true;
    std::optional<PowerRange> power;
    std::optional<InclinationRange> inclination;
    bool operator==(const TrainerCapabilities&) const = default;
};

// Commands, UI thread to device manager.
namespace command {
struct StartScan {
    bool operator==(const StartScan&) const = default;
};
struct StopScan {
    bool operator==(const StopScan&) const = default;
};
// Connects the device in the role (the role's former device is let go first).
struct Connect {
    DeviceRole role = DeviceRole::Trainer;
    std::string id;
    bool operator==(const Connect&) const = default;
};
struct Disconnect {
    DeviceRole role = DeviceRole::Trainer;
    bool operator==(const Disconnect&) const = default;
};
struct RequestControl {
    bool operator==(const RequestControl&) const = default;
};
struct StartOrResume {
    bool operator==(const StartOrResume&) const = default;
};
struct Stop {
    bool operator==(const Stop&) const = default;
};
struct SetTargetPower {
    std::uint16_t watts = 0;
    bool operator==(const SetTargetPower&) const = default;
};
// The road grade of a free ride, in hundredths of a percent (Set Indoor Bike Simulation
// Parameters). A grade and an ERG target exclude each other: the later one holds.
struct SetGrade {
    std::int16_t hundredths = 0;
    bool operator==(const SetGrade&) const = default;
};
struct ReconnectSaved {
    ReconnectPlan plan;
    bool operator==(const ReconnectSaved&) const = default;
};
}  // namespace command

using BleCommand =
    std::variant<command::StartScan, command::StopScan, command::Connect, command::Disconnect,
                 command::RequestControl, command::StartOrResume, command::Stop,
                 command::SetTargetPower, command::SetGrade, command::ReconnectSaved>;

// Events, device side to UI thread.
namespace event {
struct AdapterReady {
    bool operator==(const AdapterReady&) const = default;
};
struct AdapterUnavailable {
    std::string message;
    bool operator==(const AdapterUnavailable&) const = default;
};
struct ScanStarted {
    bool operator==(const ScanStarted&) const = default;
};
struct ScanStopped {
    bool operator==(const ScanStopped&) const = default;
};
struct DeviceDiscovered {
    ScannedDevice device;
    bool operator==(const DeviceDiscovered&) const = default;
};
// The role's connection changed.
struct RoleStatus {
    DeviceRole role = DeviceRole::Trainer;
    ConnectionState state = ConnectionState::Disconnected;
    bool operator==(const RoleStatus&) const = default;
};
struct TrainerData {
    float power_w = 0;
    float cadence_rpm = 0;
    float speed_kmh = 0;
    float distance_m = 0;
    // The trainer reports a cadence at all (optional in Indoor Bike Data): without one,
    // `cadence_rpm` stays 0 and says nothing about the rider's legs.
    bool has_cadence = false;
    bool operator==(const TrainerData&) const = default;
};
struct HeartRateReading {
    std::uint16_t bpm = 0;
    bool operator==(const HeartRateReading&) const = default;
};
struct Status {
    std::string message;
    bool operator==(const Status&) const = default;
};
// A device is up in the role; a trainer tells what it can be asked.
struct RoleConnected {
    DeviceRole role = DeviceRole::Trainer;
    std::string id;
    std::string name;
    TrainerCapabilities capabilities = {};
    bool operator==(const RoleConnected&) const = default;
};
// A power meter's reading: its power when the notification carried a plausible one, and
// the cadence from its crank revolutions when it reports them.
struct PowerMeterData {
    std::optional<float> power_w;
    std::optional<float> cadence_rpm;
    bool operator==(const PowerMeterData&) const = default;
};
struct CadenceData {
    float cadence_rpm = 0;
    bool operator==(const CadenceData&) const = default;
};
struct ReconnectStarted {
    bool operator==(const ReconnectStarted&) const = default;
};
struct Error {
    std::string message;
    bool operator==(const Error&) const = default;
};
}  // namespace event

using BleEvent = std::variant<event::AdapterReady, event::AdapterUnavailable, event::ScanStarted,
                              event::ScanStopped, event::DeviceDiscovered, event::RoleStatus,
                              event::RoleConnected, event::TrainerData, event::HeartRateReading,
                              event::PowerMeterData, event::CadenceData, event::Status,
                              event::ReconnectStarted, event::Error>;

using CommandSender = core::Sender<BleCommand>;
using CommandReceiver = core::Receiver<BleCommand>;
using EventSender = core::Sender<BleEvent>;
using EventReceiver = core::Receiver<BleEvent>;

}  // namespace pelmora::devices
