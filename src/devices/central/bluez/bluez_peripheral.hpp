// The central interface's view of one BlueZ device object (its id is the Bluetooth address).
// Device thread only.
#pragma once

#include "devices/central/bluez/bluez_context.hpp"
#include "devices/central/bluez/device1.hpp"

namespace pelmora::devices::central::bluez {

// Its coroutines use this object and their reference arguments without copying them, so both have
// to live until the task has finished.
class BluezPeripheral : public Peripheral {
  public:
    BluezPeripheral(std::shared_ptr<BluezContext> context, std::string path, std::string address);

    std::string id() const override { return address_; }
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
    // Empty when discover_services() has not recorded the characteristic.
    std::optional<std::string> characteristic_path(const Characteristic& characteristic) const;

    std::shared_ptr<BluezContext> context_;
    std::string path_;
    std::string address_;
    // Initialised from context_ and path_, so it has to stay declared after both.
    Device1 device_;
    // Rebuilt by discover_services(); the paths are kept so that later calls need no search of the
    // tree.
    std::vector<std::pair<std::string, Characteristic>> characteristics_;  // object path, value
    // Filled when StartNotify succeeds and emptied by disconnect().
    std::vector<std::string> subscribed_;                                  // object paths
};

}  // namespace pelmora::devices::central::bluez
