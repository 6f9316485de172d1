#include "devices/central/bluez/bluez_central.hpp"

namespace pelmora::devices::central::bluez {

namespace {
class UnavailableCentral : public Central {
public:
    Task<Result<std::vector<AdapterPtr>>> adapters() override {
        co_return Failure{"BlueZ backend not available"};
    }
};
}  // namespace

std::shared_ptr<Central> make_bluez_central(asio::any_io_executor) {
    return std::make_shared<UnavailableCentral>();
}

}  // namespace pelmora::devices::central::bluez
