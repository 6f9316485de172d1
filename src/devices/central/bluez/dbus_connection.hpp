// The bottom of the BlueZ backend: one D-Bus connection to the system bus (or the bus named
// by DBUS_SYSTEM_BUS_ADDRESS), driven by the device thread's io_context instead of a thread
// of its own, and method calls as coroutines. Only this layer knows sdbus-c++; its
// exceptions become error texts here. Device thread only.
#pragma once

#include "devices/central/asio.hpp"
#include "devices/central/result.hpp"

#include <boost/asio/posix/stream_descriptor.hpp>

#include <memory>

namespace sdbus {
class IConnection;
class IProxy;
class MethodCall;
class MethodReply;
class Error;
}  // namespace sdbus

namespace pelmora::devices::central::bluez {

inline constexpr const char* kBluezService = "org.bluez";

// "name: message" of a D-Bus error, or the name alone.
std::string error_text(const sdbus::Error& error);

class DbusConnection : public std::enable_shared_from_this<DbusConnection> {
  public:
    static Result<std::shared_ptr<DbusConnection>> open_system_bus(asio::any_io_executor executor);

    DbusConnection(asio::any_io_executor executor, std::unique_ptr<sdbus::IConnection> connection);
    ~DbusConnection();

    sdbus::IConnection& connection() { return *connection_; }
    asio::any_io_executor executor() const { return executor_; }

    // A proxy for one BlueZ object; it shares this connection and starts no thread.
    std::unique_ptr<sdbus::IProxy> proxy(const std::string& path);

    // Sends the call and waits for its reply without blocking the thread.
    Task<Result<std::shared_ptr<sdbus::MethodReply>>> call(sdbus::IProxy& proxy,
                                                           sdbus::MethodCall call);

    // Handles whatever has arrived and waits for more; call after sending anything.
    void kick();

  private:
    void start();
    void process();
    void arm();

    asio::any_io_executor executor_;
    std::unique_ptr<sdbus::IConnection> connection_;
    asio::posix::stream_descriptor fd_;
    asio::steady_timer timer_;
    bool read_armed_ = false;
    bool write_armed_ = false;
    bool kick_posted_ = false;
};

}  // namespace pelmora::devices::central::bluez
