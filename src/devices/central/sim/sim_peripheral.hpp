// The central interface's view of one virtual peripheral. Device thread only.
#pragma once

#include "devices/central/central.hpp"
#include "devices/central/sim/sim_world.hpp"

namespace pelmora::devices::central::sim {

// Holds nothing but shared pointers to the world and the device, so several of these objects can
// stand for one device and see the same link, subscriptions and characteristics.
class SimPeripheral : public Peripheral {
  public:
    SimPeripheral(std::shared_ptr<SimWorld> world, std::shared_ptr<SimDevice> device)
        : world_(std::move(world)), device_(std::move(device)) {}

    std::string id() const override { return device_->info().id; }
    Task<Result<std::optional<PeripheralProperties>>> properties() override;
    Task<Done> connect() override;
    Task<Done> discover_services() override;
    std::vector<Characteristic> characteristics() const override;
    Task<Done> subscribe(const Characteristic& characteristic) override;
    Task<Result<std::vector<std::uint8_t>>> read(const Characteristic& characteristic) override;
    Task<Done> write(const Characteristic& characteristic,
                     std::vector<std::uint8_t> bytes) override;
    Task<Result<Stream<Notification>>> notifications() override;
    Task<Done> disconnect() override;

  private:
    std::shared_ptr<SimWorld> world_;
    // Shared with other wrappers of the same device, so disconnecting through one ends the link
    // for them all.
    std::shared_ptr<SimDevice> device_;
};

}  // namespace pelmora::devices::central::sim
