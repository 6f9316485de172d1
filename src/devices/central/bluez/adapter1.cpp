/*
 * Wraps BlueZ's discovery calls for one adapter object, all made through a single proxy built in
 * the constructor. The methods hand back call_method's task, which uses this object's proxy, so
 * the Adapter1 has to stay alive until the awaited call finishes.
 */
#include "devices/central/bluez/adapter1.hpp"

#include "devices/central/bluez/bluez_objects.hpp"
#include "devices/central/bluez/method_call.hpp"

namespace pelmora::devices::central::bluez {

// proxy_ is built from bus_ and path_, so both must stay declared before it: members initialise in
// declaration order.
Adapter1::Adapter1(std::shared_ptr<DbusConnection> bus, std::string path)
    : bus_(std::move(bus)), path_(std::move(path)), proxy_(bus_->proxy(path_)) {}

Adapter1::~Adapter1() = default;

Task<Done> Adapter1::set_discovery_filter(std::vector<std::string> uuids, std::string transport) {
    return call_method(*bus_, *proxy_, kAdapter1, "SetDiscoveryFilter",
                       Options{{"UUIDs", std::move(uuids)}, {"Transport", std::move(transport)}});
}

Task<Done> Adapter1::start_discovery() {
    return call_method(*bus_, *proxy_, kAdapter1, "StartDiscovery");
}

Task<Done> Adapter1::stop_discovery() {
    return call_method(*bus_, *proxy_, kAdapter1, "StopDiscovery");
}

}  // namespace pelmora::devices::central::bluez
