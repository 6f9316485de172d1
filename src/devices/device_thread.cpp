/*
 * Starts a detached thread that builds the central and runs the device manager as a coroutine on
 * its own io_context. Commands and events pass through the two channel ends moved into it.
 */
#include "devices/device_thread.hpp"

#include "core/logging.hpp"
#include "devices/ble_manager.hpp"
#include "devices/central/make_central.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <thread>

namespace pelmora::devices {
namespace {

constexpr std::string_view kTarget = "pelmora::devices::ble_manager";

void run_device_thread(CommandReceiver commands, EventSender events, std::string backend,
                       std::string sim_rider) {
    pthread_setname_np(pthread_self(), "pelmora-ble");
    try {
        // Declared before central, which uses its executor, so that it is destroyed after it. The
        // hint of 1 says a single thread runs it.
        asio::io_context io(1);
        auto central = central::make_central(io.get_executor(), backend, sim_rider);
        asio::co_spawn(io,
                       BleManager::run(BleManager(std::move(commands), std::move(events)), central),
                       [](std::exception_ptr failure) {
                           // A null pointer means the manager ended normally; an exception must be
                           // rethrown to read its text.
                           if (!failure) return;
                           try {
                               std::rethrow_exception(failure);
                           } catch (const std::exception& e) {
                               logging::error(kTarget, "Device manager failed: {}", e.what());
                           }
                       });
        // Blocks until no work is left, then the thread ends.
        io.run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed to build the BLE async runtime: %s\n", e.what());
        std::abort();
    }
}

}  // namespace

// Returns the error text if the thread cannot be started; nothing means only that it started, as
// later failures surface on the thread itself. The views are copied into strings because the
// detached thread may outlive the caller's text.
std::optional<std::string> spawn_device_manager(CommandReceiver commands, EventSender events,
                                                std::string_view backend,
                                                std::string_view sim_rider) {
    try {
        std::thread thread(run_device_thread, std::move(commands), std::move(events),
                           std::string(backend), std::string(sim_rider));
        thread.detach();
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

}  // namespace pelmora::devices
