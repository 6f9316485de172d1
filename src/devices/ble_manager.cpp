/*
 * Runs a detached thread that empties the command channel and drops what it takes; the thread owns
 * both channel ends for as long as it runs.
 */
#include "devices/ble_manager.hpp"

#include <pthread.h>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace pelmora::devices {

std::optional<std::string> BleManager::spawn(CommandReceiver commands, EventSender events) {
    try {
        std::thread thread([commands = std::move(commands), events = std::move(events)]() mutable {
            pthread_setname_np(pthread_self(), "pelmora-ble");
            // No radio backend yet: take commands as they come and let them go.
            auto wake = std::make_shared<std::pair<std::mutex, std::condition_variable>>();
            // The waker holds its own reference to the mutex and condition variable, so they
            // outlive neither side's use.
            commands.set_waker([wake] { wake->second.notify_one(); });
            for (;;) {
                while (commands.try_recv()) {
                }
                std::unique_lock lock(wake->first);
                // The waker notifies without the lock, so a wake-up between the last try_recv and
                // this wait can be missed; the timeout bounds that delay to about a second.
                wake->second.wait_for(lock, std::chrono::seconds(1));
            }
        });
        thread.detach();
    } catch (const std::exception& e) {
        // std::thread throws when the system can't start a thread; the caller gets the reason as
        // text.
        return std::string(e.what());
    }
    return std::nullopt;
}

}  // namespace pelmora::devices
