// Our Bluetooth LE central interface: the operations the device manager, the trainer link
// and the heart-rate link use, whatever the backend (BlueZ, simulated). Every object is
// created and used on the device thread only; asynchronous operations are coroutines on
// that thread's io_context and report failures as text, never by throwing.
#pragma once

#include "devices/central/async_queue.hpp"
#include "devices/central/result.hpp"
#include "devices/central/uuid.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pelmora::devices::central {

struct PeripheralProperties {
    std::optional<std::string> local_name;
    std::vector<Uuid> services;  // advertised service UUIDs
};

struct Characteristic {
    Uuid uuid;
    Uuid service;
    bool operator==(const Characteristic&) const = default;
};

struct Notification {
    Uuid uuid;  // the characteristic that notified
    std::vector<std::uint8_t> value;
};

struct CentralEvent {
    // DeviceDiscovered: heard by our own scan, not merely by another program's.
    enum class Type { DeviceDiscovered, DeviceUpdated, DeviceConnected, DeviceDisconnected };
    Type type = Type::DeviceDiscovered;
    std::string id;
};

template <class T>
using Stream = std::shared_ptr<AsyncQueue<T>>;

class Peripheral {
  public:
    virtual ~Peripheral() = default;
    // The platform's identifier in its textual form (a Bluetooth address on Linux).
    virtual std::string id() const = 0;
    // Nothing when the platform has no properties for it.
    virtual Task<Result<std::optional<PeripheralProperties>>> properties() = 0;
    virtual Task<Done> connect() = 0;
    virtual Task<Done> discover_services() = 0;
    // The characteristics found by the last service discovery.
    virtual std::vector<Characteristic> characteristics() const = 0;
    virtual Task<Done> subscribe(const Characteristic& characteristic) = 0;
    // A write with response, as one write.
    virtual Task<Done> write(const Characteristic& characteristic,
                             std::vector<std::uint8_t> bytes) = 0;
    // One read of the characteristic's value.
    virtual Task<Result<std::vector<std::uint8_t>>> read(const Characteristic& characteristic) = 0;
    // Notifications of every subscribed characteristic; ends when the link drops or the
    // peripheral is disconnected.
    virtual Task<Result<Stream<Notification>>> notifications() = 0;
    virtual Task<Done> disconnect() = 0;
};

using PeripheralPtr = std::shared_ptr<Peripheral>;

class Adapter {
  public:
    virtual ~Adapter() = default;
    // Scans for peripherals advertising any of the services; starting again while a scan
    // runs succeeds and applies the new filter.
    virtual Task<Done> start_scan(std::vector<Uuid> services) = 0;
    virtual Task<Done> stop_scan() = 0;
    virtual Task<Result<Stream<CentralEvent>>> events() = 0;
    virtual Task<Result<std::vector<PeripheralPtr>>> peripherals() = 0;
    virtual Task<Result<PeripheralPtr>> peripheral(const std::string& id) = 0;
};

using AdapterPtr = std::shared_ptr<Adapter>;

class Central {
  public:
    virtual ~Central() = default;
    virtual Task<Result<std::vector<AdapterPtr>>> adapters() = 0;
};

}  // namespace pelmora::devices::central
