/*
 * Mirrors BlueZ's object tree and turns its D-Bus changes into streams of events, notifications
 * and service-resolution results. open starts listening and then loads the tree; after that,
 * on_updated, on_removed and on_service_gone keep the tree current and push to streams keyed by
 * adapter or device path. The stream maps hold weak references, so a stream lasts only while its
 * reader keeps it. A lost link passes through end_link, which closes notification streams and
 * fails resolve waiters before the disconnect event goes out.
 */
#include "devices/central/bluez/bluez_context.hpp"

#include <algorithm>

namespace pelmora::devices::central::bluez {

namespace {
// BlueZ's own D-Bus calls give up after about 25 s; service resolution gets as long.
constexpr std::chrono::seconds kResolveLimit{30};

// Calls f on each stream under the key and erases entries whose reader has gone, so dead ones are
// cleared as events flow. f must not change the map, since the loop holds iterators into it.
template <class Map, class F>
void for_each_live(Map& streams, const std::string& key, F f) {
    auto [first, last] = streams.equal_range(key);
    for (auto it = first; it != last;) {
        if (auto stream = it->second.lock()) {
            f(*stream);
            ++it;
        } else {
            it = streams.erase(it);
        }
    }
}
}  // namespace

BluezContext::BluezContext(std::shared_ptr<DbusConnection> bus)
    : bus_(std::move(bus)), objects_(std::make_unique<ObjectManager>(bus_)) {}

Task<Result<std::shared_ptr<BluezContext>>> BluezContext::open(asio::any_io_executor executor) {
    auto bus = DbusConnection::open_system_bus(executor);
    if (!bus) co_return Failure{bus.error()};
    auto context = std::make_shared<BluezContext>(*bus);
    // The context owns objects_, which is given these callbacks; a strong pointer in them could
    // form a cycle that keeps the context alive for good.
    std::weak_ptr<BluezContext> weak = context;
    // Watching starts before the tree is loaded, so a change made while the load is in flight
    // isn't missed.
    auto watched = context->objects_->watch(
        ObjectListener{[weak](const ObjectUpdate& update, bool added) {
                           if (auto c = weak.lock()) c->on_updated(update, added);
                       },
                       [weak](const std::string& path, const std::vector<std::string>& interfaces) {
                           if (auto c = weak.lock()) c->on_removed(path, interfaces);
                       },
                       [weak] {
                           if (auto c = weak.lock()) c->on_service_gone();
                       }});
    if (!watched) co_return Failure{watched.error()};
    if (auto r = co_await context->refresh(); !r) co_return Failure{r.error()};
    co_return context;
}

Task<Done> BluezContext::refresh() {
    auto objects = co_await objects_->get_managed_objects();
    if (!objects) co_return Failure{objects.error()};
    // Cleared only once the reply is in, so a failed call leaves the former tree intact.
    tree_.clear();
    for (const auto& update : *objects) tree_.apply(update);
    co_return done();
}

Stream<CentralEvent> BluezContext::subscribe_events(const std::string& adapter) {
    auto stream = AsyncQueue<CentralEvent>::create(bus_->executor());
    event_streams_.emplace(adapter, stream);
    return stream;
}

void BluezContext::set_discovering(const std::string& adapter, bool discovering) {
    if (discovering) {
        discovering_.insert(adapter);
    } else {
        discovering_.erase(adapter);
    }
}

Stream<Notification> BluezContext::open_notifications(const std::string& device) {
    auto stream = AsyncQueue<Notification>::create(bus_->executor());
    const DeviceInfo* info = tree_.device(device);
    if (info && info->connected) {
        notification_streams_.emplace(device, stream);
    } else {
        // A closed, empty stream makes the reader's first pop return nothing at once, instead of
        // waiting on a link that isn't there.
        stream->close();
    }
    return stream;
}

// Waits for the first of three outcomes: a pushed true when services resolve, a pushed false when
// the link ends, or a close when the limit runs out, which pop returns as nothing and value_or
// turns into false. Only reports that arrive after the waiter is registered count; the tree isn't
// consulted.
Task<bool> BluezContext::wait_services_resolved(const std::string& device) {
    auto waiter = AsyncQueue<bool>::create(bus_->executor());
    resolve_waiters_.emplace(device, waiter);
    asio::steady_timer limit(bus_->executor(), kResolveLimit);
    limit.async_wait([weak = std::weak_ptr(waiter)](const boost::system::error_code& ec) {
        // When the wait ends early the timer is destroyed and its handler runs with an error code,
        // so only a real expiry closes the waiter.
        if (auto w = weak.lock(); w && !ec) w->close();
    });
    auto resolved = co_await waiter->pop();
    co_return resolved.value_or(false);
}

void BluezContext::on_updated(const ObjectUpdate& update, bool added) {
    // The tree is updated first, so the lookups below see the new state.
    tree_.apply(update);
    if (update.device) {
        const DeviceInfo* info = tree_.device(update.path);
        if (!info) return;
        // A patch holds optional values: an absent property equals neither true nor false, so an
        // update that leaves out the connected state triggers neither link event.
        const auto& patch = *update.device;
        const std::string adapter = info->adapter;
        const std::string address = info->address;
        if ((added || patch.advertisement) && discovering(adapter))
            emit(adapter, {CentralEvent::Type::DeviceDiscovered, address});
        if (!added && patch.connected == true)
            emit(adapter, {CentralEvent::Type::DeviceConnected, address});
        if (patch.services_resolved == true) wake_resolve_waiters(update.path, true);
        if (!added && patch.connected == false) {
            end_link(update.path);
            emit(adapter, {CentralEvent::Type::DeviceDisconnected, address});
        }
    }
    // A value that arrives with a newly added object is not passed on as a notification; only
    // later changes are.
    if (update.characteristic && update.characteristic->value && !added) {
        if (auto owner = tree_.characteristic_owner(update.path)) {
            auto uuid = Uuid::parse(owner->second);
            if (!uuid) return;
            Notification n{*uuid, *update.characteristic->value};
            for_each_live(notification_streams_, owner->first,
                          [&](auto& stream) { stream.push(n); });
        }
    }
}

void BluezContext::on_removed(const std::string& path, const std::vector<std::string>& interfaces) {
    // A device object removed while connected (the cache was cleared, the adapter went
    // away) is a link lost like any other.
    if (std::find(interfaces.begin(), interfaces.end(), kDevice1) != interfaces.end())
        report_drop(path);
    tree_.remove(path, interfaces);
}

void BluezContext::on_service_gone() {
    for (const auto& adapter : tree_.adapters()) {
        for (const auto& device : tree_.devices_of(adapter)) report_drop(device);
    }
    // Its objects went with it; a BlueZ that starts again announces them anew.
    tree_.clear();
    // With the marks gone, the next start_scan calls StartDiscovery again rather than assuming
    // that discovery still runs.
    discovering_.clear();
}

void BluezContext::report_drop(const std::string& path) {
    const DeviceInfo* info = tree_.device(path);
    // A device already marked disconnected was reported by on_updated, so removing it afterwards
    // sends no second event.
    if (!info || !info->connected) return;
    const std::string adapter = info->adapter;
    const std::string address = info->address;
    end_link(path);
    emit(adapter, {CentralEvent::Type::DeviceDisconnected, address});
}

void BluezContext::emit(const std::string& adapter, CentralEvent event) {
    for_each_live(event_streams_, adapter, [&](auto& stream) { stream.push(event); });
}

void BluezContext::end_link(const std::string& device) {
    // Closing lets a reader take the notifications still queued before it sees the end.
    for_each_live(notification_streams_, device, [](auto& stream) { stream.close(); });
    notification_streams_.erase(device);
    wake_resolve_waiters(device, false);
}

void BluezContext::wake_resolve_waiters(const std::string& device, bool resolved) {
    // Waiters are single-use: each gets one result and is then dropped from the map, so a later
    // wait has to register anew.
    for_each_live(resolve_waiters_, device, [&](auto& waiter) { waiter.push(resolved); });
    resolve_waiters_.erase(device);
}

}  // namespace pelmora::devices::central::bluez
