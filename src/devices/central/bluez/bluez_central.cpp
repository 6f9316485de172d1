/*
 * Implements the central and adapter interfaces on top of one shared BluezContext. BluezCentral
 * opens the context on the first adapters() call and hands it to each adapter it creates, which
 * passes it on to its peripherals. Lookups read the context's object tree, while scanning goes to
 * BlueZ through Adapter1 and records its state in the context, where it decides whether
 * discoveries are reported.
 */
#include "devices/central/bluez/bluez_central.hpp"

#include "devices/central/bluez/adapter1.hpp"
#include "devices/central/bluez/bluez_peripheral.hpp"

namespace pelmora::devices::central::bluez {

namespace {

class BluezAdapter : public Adapter {
  public:
    BluezAdapter(std::shared_ptr<BluezContext> context, std::string path)
        : context_(std::move(context)), adapter_(context_->bus(), std::move(path)) {}

    Task<Done> start_scan(std::vector<Uuid> services) override {
        std::vector<std::string> uuids;
        for (const auto& s : services) uuids.push_back(s.to_string());
        // The filter goes first so that discovery never starts with an older one; if BlueZ refuses
        // it, no scan is started.
        if (auto r = co_await adapter_.set_discovery_filter(std::move(uuids), "le"); !r)
            co_return r;
        // Discovery already running for us: the new filter applies to it.
        if (context_->discovering(adapter_.path())) co_return done();
        auto started = co_await adapter_.start_discovery();
        // Recorded only on success, because the context emits DeviceDiscovered just for adapters
        // marked here. The mark lives in the context, so another BluezAdapter for the same path
        // sees it too.
        if (started) context_->set_discovering(adapter_.path(), true);
        co_return started;
    }

    Task<Done> stop_scan() override {
        auto stopped = co_await adapter_.stop_discovery();
        // If the stop fails the mark stays, and discoveries go on being reported.
        if (stopped) context_->set_discovering(adapter_.path(), false);
        co_return stopped;
    }

    Task<Result<Stream<CentralEvent>>> events() override {
        // The context keeps only a weak reference to the stream, so the caller must hold on to it
        // to receive events.
        co_return context_->subscribe_events(adapter_.path());
    }

    Task<Result<std::vector<PeripheralPtr>>> peripherals() override {
        std::vector<PeripheralPtr> out;
        for (const auto& path : context_->tree().devices_of(adapter_.path())) {
            out.push_back(make_peripheral(path));
        }
        co_return out;
    }

    Task<Result<PeripheralPtr>> peripheral(const std::string& id) override {
        auto path = context_->tree().device_path(adapter_.path(), id);
        if (!path) co_return Failure{"Device " + id + " not found"};
        co_return make_peripheral(*path);
    }

  private:
    PeripheralPtr make_peripheral(const std::string& path) {
        // The tree may have no entry for the path, in which case the peripheral gets an empty
        // address.
        const DeviceInfo* info = context_->tree().device(path);
        return std::make_shared<BluezPeripheral>(context_, path,
                                                 info ? info->address : std::string());
    }

    std::shared_ptr<BluezContext> context_;
    Adapter1 adapter_;
};

class BluezCentral : public Central {
  public:
    explicit BluezCentral(asio::any_io_executor executor) : executor_(std::move(executor)) {}

    Task<Result<std::vector<AdapterPtr>>> adapters() override {
        // Opened once and then reused. A failed open leaves context_ null, so the next call tries
        // again.
        if (!context_) {
            auto opened = co_await BluezContext::open(executor_);
            if (!opened) co_return Failure{opened.error()};
            context_ = *opened;
        }
        std::vector<AdapterPtr> out;
        for (const auto& path : context_->tree().adapters()) {
            out.push_back(std::make_shared<BluezAdapter>(context_, path));
        }
        co_return out;
    }

  private:
    asio::any_io_executor executor_;
    std::shared_ptr<BluezContext> context_;
};

}  // namespace

std::shared_ptr<Central> make_bluez_central(asio::any_io_executor executor) {
    return std::make_shared<BluezCentral>(std::move(executor));
}

}  // namespace pelmora::devices::central::bluez
