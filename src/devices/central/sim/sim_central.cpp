/*
 * Presents one shared SimWorld through the central interface. SimCentral builds and configures the
 * world, adapters() hands out SimAdapter objects over it, and these wrap the world's devices in
 * SimPeripheral objects when asked. Injected fault texts are returned as failures, and in
 * real-time mode a detached coroutine moves simulated time forward.
 */
#include "devices/central/sim/sim_central.hpp"

#include "devices/central/sim/sim_peripheral.hpp"

namespace pelmora::devices::central::sim {

namespace {

class SimAdapter : public Adapter {
  public:
    explicit SimAdapter(std::shared_ptr<SimWorld> world) : world_(std::move(world)) {}

    Task<Done> start_scan(std::vector<Uuid> services) override {
        co_return world_->start_scan(services);
    }
    Task<Done> stop_scan() override { co_return world_->stop_scan(); }

    Task<Result<Stream<CentralEvent>>> events() override {
        if (world_->faults.events_error) co_return Failure{*world_->faults.events_error};
        co_return world_->subscribe_events();
    }

    Task<Result<std::vector<PeripheralPtr>>> peripherals() override {
        if (world_->faults.peripherals_error) co_return Failure{*world_->faults.peripherals_error};
        std::vector<PeripheralPtr> out;
        // Each call makes new wrappers, so compare peripherals by id and not by pointer; the link
        // state lives in the shared device.
        for (auto& device : world_->known_devices()) {
            out.push_back(std::make_shared<SimPeripheral>(world_, device));
        }
        co_return out;
    }

    Task<Result<PeripheralPtr>> peripheral(const std::string& id) override {
        for (auto& device : world_->known_devices()) {
            if (device->info().id == id) {
                co_return PeripheralPtr(std::make_shared<SimPeripheral>(world_, device));
            }
        }
        co_return Failure{"Device not found"};
    }

  private:
    std::shared_ptr<SimWorld> world_;
};

// The ticker holds the world weakly while it waits, so it does not keep it alive; once the last
// owner lets go, the next wake-up finds nothing to lock and the coroutine ends.
Task<void> run_ticker(std::weak_ptr<SimWorld> weak_world) {
    asio::steady_timer timer(co_await asio::this_coro::executor);
    for (;;) {
        timer.expires_after(std::chrono::milliseconds(250));
        boost::system::error_code ec;
        co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
        auto world = weak_world.lock();
        if (!world || ec) co_return;
        world->advance(std::chrono::milliseconds(250));
    }
}

}  // namespace

// The world is declared before the options and so reads its settings before `options` is moved
// from; the body must use `options_`, because the argument's contents have gone by then.
SimCentral::SimCentral(asio::any_io_executor executor, SimOptions options)
    : world_(std::make_shared<SimWorld>(executor, options.seed, options.default_devices)),
      options_(std::move(options)) {
    for (const auto& o : options_.outages) world_->schedule_outage(o.id, o.from, o.length);
    world_->set_rider(options_.rider);
    if (options_.sensors) world_->add_sensor_devices();
    if (options_.realtime) asio::co_spawn(executor, run_ticker(world_), asio::detached);
}

Task<Result<std::vector<AdapterPtr>>> SimCentral::adapters() {
    if (options_.adapters_error) co_return Failure{*options_.adapters_error};
    std::vector<AdapterPtr> out;
    for (std::size_t i = 0; i < options_.adapter_count; ++i) {
        out.push_back(std::make_shared<SimAdapter>(world_));
    }
    co_return out;
}

}  // namespace pelmora::devices::central::sim
