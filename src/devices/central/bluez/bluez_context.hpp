// What every BlueZ adapter and peripheral of one central shares: the bus, our copy of the
// object tree, and the routing of its changes into central events, notification streams and
// waits for service resolution. Device thread only.
#pragma once

#include "devices/central/bluez/object_manager.hpp"
#include "devices/central/bluez/object_tree.hpp"
#include "devices/central/central.hpp"

#include <map>
#include <memory>
#include <set>

namespace pelmora::devices::central::bluez {

class BluezContext : public std::enable_shared_from_this<BluezContext> {
  public:
    // Connects to the bus, watches BlueZ's object tree and reads it once.
    static Task<Result<std::shared_ptr<BluezContext>>> open(asio::any_io_executor executor);

    explicit BluezContext(std::shared_ptr<DbusConnection> bus);

    const std::shared_ptr<DbusConnection>& bus() const { return bus_; }
    const ObjectTree& tree() const { return tree_; }
    // Reads the whole tree again (after service discovery, say).
    Task<Done> refresh();

    Stream<CentralEvent> subscribe_events(const std::string& adapter);
    // Whether our own discovery runs on the adapter. BlueZ updates its devices for every
    // program's discovery; only ours makes a sighting a discovery.
    void set_discovering(const std::string& adapter, bool discovering);
    bool discovering(const std::string& adapter) const { return discovering_.contains(adapter); }
    // Closed at once when the device is not connected; ends when its link does.
    Stream<Notification> open_notifications(const std::string& device);
    // True once the device's services are resolved; false when its link drops first or
    // nothing happens within the time limit.
    Task<bool> wait_services_resolved(const std::string& device);

  private:
    void on_updated(const ObjectUpdate& update, bool added);
    void on_removed(const std::string& path, const std::vector<std::string>& interfaces);
    void on_service_gone();
    // Ends the device's link on our side and reports it as a disconnection.
    void report_drop(const std::string& path);
    void emit(const std::string& adapter, CentralEvent event);
    void end_link(const std::string& device);
    void wake_resolve_waiters(const std::string& device, bool resolved);

    std::shared_ptr<DbusConnection> bus_;
    std::unique_ptr<ObjectManager> objects_;
    ObjectTree tree_;
    std::set<std::string> discovering_;  // adapter paths
    std::multimap<std::string, std::weak_ptr<AsyncQueue<CentralEvent>>> event_streams_;
    std::multimap<std::string, std::weak_ptr<AsyncQueue<Notification>>> notification_streams_;
    std::multimap<std::string, std::weak_ptr<AsyncQueue<bool>>> resolve_waiters_;
};

}  // namespace pelmora::devices::central::bluez
