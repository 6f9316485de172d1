/*
 * Turns BlueZ's object tree and its change signals into ObjectUpdate values. Added objects,
 * property changes and the full listing go through the same decode(), so a receiver handles one
 * form for all three. Call watch() before get_managed_objects(): a change falling between the two
 * then still arrives as a signal, where the opposite order would lose it.
 */
#include "devices/central/bluez/object_manager.hpp"

#include "core/logging.hpp"

#include <sdbus-c++/sdbus-c++.h>

namespace pelmora::devices::central::bluez {

namespace {

using Properties = std::map<std::string, sdbus::Variant>;
using Interfaces = std::map<std::string, Properties>;

constexpr const char* kObjectManager = "org.freedesktop.DBus.ObjectManager";
// path_namespace matches the path itself and everything below it, so one rule covers all of
// BlueZ's devices and characteristics without a proxy for each.
constexpr const char* kPropertiesMatch =
    "type='signal',sender='org.bluez',interface='org.freedesktop.DBus.Properties',"
    "member='PropertiesChanged',path_namespace='/org/bluez'";
constexpr const char* kOwnerMatch =
    "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
    "member='NameOwnerChanged',arg0='org.bluez'";

// A value of an unexpected type counts as absent instead of throwing, so one odd property does not
// spoil the rest of the update.
template <class T>
std::optional<T> take(const Properties& properties, const char* key) {
    auto it = properties.find(key);
    if (it == properties.end() || !it->second.containsValueOfType<T>()) return std::nullopt;
    return it->second.get<T>();
}

// Object paths are a D-Bus type of their own; asking for a plain string would find nothing.
std::optional<std::string> take_path(const Properties& properties, const char* key) {
    if (auto path = take<sdbus::ObjectPath>(properties, key)) return std::string(*path);
    return std::nullopt;
}

// Adds what one interface's properties say to the update; other interfaces are ignored.
void decode(ObjectUpdate& update, const std::string& interface, const Properties& p) {
    if (interface == kAdapter1) {
        update.adapter = AdapterPatch{take<std::string>(p, "Address")};
    } else if (interface == kDevice1) {
        DevicePatch d;
        d.adapter = take_path(p, "Adapter");
        d.address = take<std::string>(p, "Address");
        d.name = take<std::string>(p, "Name");
        d.uuids = take<std::vector<std::string>>(p, "UUIDs");
        d.connected = take<bool>(p, "Connected");
        d.services_resolved = take<bool>(p, "ServicesResolved");
        // For the first three keys presence is enough and their values are not read; UUIDs and
        // Name must also have decoded. A change holding only Connected leaves this false, one
        // holding RSSI sets it.
        d.advertisement = p.contains("RSSI") || p.contains("ManufacturerData") ||
                          p.contains("ServiceData") || d.uuids || d.name;
        update.device = d;
    } else if (interface == kGattService1) {
        update.service = ServicePatch{take<std::string>(p, "UUID"), take_path(p, "Device")};
    } else if (interface == kGattCharacteristic1) {
        update.characteristic =
            CharacteristicPatch{take<std::string>(p, "UUID"), take_path(p, "Service"),
                                take<std::vector<std::uint8_t>>(p, "Value")};
    }
}

// Each interface fills its own part of a single update. An object with none that we use gives an
// update with just a path, which ObjectTree::apply() passes over.
ObjectUpdate decode_object(const std::string& path, const Interfaces& interfaces) {
    ObjectUpdate update{path, {}, {}, {}, {}};
    for (const auto& [interface, properties] : interfaces) decode(update, interface, properties);
    return update;
}

}  // namespace

ObjectManager::ObjectManager(std::shared_ptr<DbusConnection> bus)
    : bus_(std::move(bus)), proxy_(bus_->proxy("/")) {}

ObjectManager::~ObjectManager() = default;

Done ObjectManager::watch(ObjectListener listener) {
    // The only lasting strong reference to the listener. The handlers lock a weak one for the
    // length of a call, so they fall silent once this object is gone or watch() has replaced the
    // listener.
    listener_ = std::make_shared<ObjectListener>(std::move(listener));
    std::weak_ptr<ObjectListener> weak = listener_;
    try {
        proxy_->uponSignal("InterfacesAdded")
            .onInterface(kObjectManager)
            .call([weak](const sdbus::ObjectPath& path, const Interfaces& interfaces) {
                if (auto l = weak.lock()) l->updated(decode_object(path, interfaces), true);
            });
        proxy_->uponSignal("InterfacesRemoved")
            .onInterface(kObjectManager)
            .call(
                [weak](const sdbus::ObjectPath& path, const std::vector<std::string>& interfaces) {
                    if (auto l = weak.lock()) l->removed(path, interfaces);
                });
        // The signal handlers above take effect only with this call.
        proxy_->finishRegistration();
        // The returned handle owns the match: dropping it ends the subscription, so it is stored
        // in a member.
        properties_match_ =
            bus_->connection().addMatch(kPropertiesMatch, [weak](sdbus::Message& message) {
                auto l = weak.lock();
                if (!l) return;
                // Caught inside the handler, so an unreadable signal costs one log line and does
                // not interrupt the processing of others.
                try {
                    std::string interface;
                    Properties changed;
                    message >> interface >> changed;
                    // The arguments name only the interface; which object changed is told by the
                    // message's own path. The list of invalidated properties that follows is left
                    // unread.
                    ObjectUpdate update{message.getPath(), {}, {}, {}, {}};
                    decode(update, interface, changed);
                    l->updated(update, false);
                } catch (const sdbus::Error& e) {
                    logging::warn(logging::kCentralTarget, "Unreadable PropertiesChanged: {}",
                                  error_text(e));
                }
            });
        owner_match_ = bus_->connection().addMatch(kOwnerMatch, [weak](sdbus::Message& message) {
            auto l = weak.lock();
            // Only service_gone may be left unset; updated and removed are called without a check.
            if (!l || !l->service_gone) return;
            try {
                std::string name, old_owner, new_owner;
                message >> name >> old_owner >> new_owner;
                // The signal also reports BlueZ starting. Old owner ":1.5" with an empty new one
                // means it left; an empty old owner with ":1.9" as the new one is ignored.
                if (new_owner.empty()) l->service_gone();
            } catch (const sdbus::Error& e) {
                logging::warn(logging::kCentralTarget, "Unreadable NameOwnerChanged: {}",
                              error_text(e));
            }
        });
    } catch (const sdbus::Error& e) {
        return Failure{error_text(e)};
    }
    // Registering talks to the bus outside process(), so messages may already be queued that the
    // descriptor would no longer announce.
    bus_->kick();
    return done();
}

Task<Result<std::vector<ObjectUpdate>>> ObjectManager::get_managed_objects() {
    std::map<sdbus::ObjectPath, Interfaces> objects;
    try {
        auto reply = co_await bus_->call(
            *proxy_, proxy_->createMethodCall(kObjectManager, "GetManagedObjects"));
        if (!reply) co_return Failure{reply.error()};
        **reply >> objects;
    } catch (const sdbus::Error& e) {
        co_return Failure{error_text(e)};
    }
    std::vector<ObjectUpdate> out;
    // The map is sorted by path, so an adapter comes before the devices whose paths extend its
    // own.
    for (const auto& [path, interfaces] : objects) out.push_back(decode_object(path, interfaces));
    co_return out;
}

}  // namespace pelmora::devices::central::bluez
