/*
 * Looks up devices by id and characteristics by UUID, and builds optional subscriptions on the
 * second lookup. Failures travel back as result values with a readable text, so callers must test
 * each result before using it.
 */
#include "devices/peripheral_lookup.hpp"

namespace pelmora::devices {

using central::Failure;

Task<central::Result<central::PeripheralPtr>> find_peripheral(central::Adapter& adapter,
                                                              const std::string& id) {
    auto peripherals = co_await adapter.peripherals();
    // The adapter's own error is passed on, which keeps a failed listing distinct from an id that
    // is not in the list.
    if (!peripherals) co_return Failure{peripherals.error()};
    for (auto& peripheral : *peripherals) {
        if (peripheral->id() == id) co_return peripheral;
    }
    co_return Failure{"Device " + id + " not found \u2014 try scanning again"};
}

central::Result<central::Characteristic> find_characteristic(const central::Peripheral& peripheral,
                                                             const central::Uuid& uuid) {
    for (const auto& characteristic : peripheral.characteristics()) {
        // The first match wins if several characteristics share the UUID.
        if (characteristic.uuid == uuid) return characteristic;
    }
    return Failure{"Characteristic " + uuid.to_string() + " not found"};
}

Task<central::Done> subscribe_characteristic(central::Peripheral& peripheral,
                                             const central::Uuid& uuid) {
    auto characteristic = find_characteristic(peripheral, uuid);
    // The lookup's error text is dropped here, because absence counts as success.
    if (!characteristic) co_return central::done();
    auto subscribed = co_await peripheral.subscribe(*characteristic);
    // The UUID in the text tells which subscription failed when a device has several.
    if (!subscribed) co_return Failure{"Subscribe " + uuid.to_string() + ": " + subscribed.error()};
    co_return central::done();
}

}  // namespace pelmora::devices
