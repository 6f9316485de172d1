// org.freedesktop.DBus.ObjectManager of BlueZ on "/": the object tree at start, and its
// changes (InterfacesAdded, InterfacesRemoved and every PropertiesChanged under
// /org/bluez), decoded into plain updates. Device thread only.
#pragma once

#include "devices/central/bluez/bluez_objects.hpp"
#include "devices/central/bluez/dbus_connection.hpp"

#include <functional>
#include <memory>
#include <vector>

namespace pelmora::devices::central::bluez {

struct ObjectListener {
    std::function<void(const ObjectUpdate& update, bool added)> updated;
    std::function<void(const std::string& path, const std::vector<std::string>& interfaces)>
        removed;
    // The BlueZ service left the bus: every object of it is gone.
    std::function<void()> service_gone;
};

class ObjectManager {
  public:
    explicit ObjectManager(std::shared_ptr<DbusConnection> bus);
    ~ObjectManager();

    // Subscribes to the change signals; the listener is called on the device thread.
    Done watch(ObjectListener listener);
    Task<Result<std::vector<ObjectUpdate>>> get_managed_objects();

  private:
    std::shared_ptr<DbusConnection> bus_;
    std::unique_ptr<sdbus::IProxy> proxy_;
    std::shared_ptr<ObjectListener> listener_;
    std::unique_ptr<void, std::function<void(void*)>> properties_match_;
    std::unique_ptr<void, std::function<void(void*)>> owner_match_;
};

}  // namespace pelmora::devices::central::bluez
