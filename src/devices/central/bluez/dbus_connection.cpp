/*
 * Runs an sdbus-c++ connection on an asio executor. The cycle is arm(), a wait for the descriptor
 * or a deadline, process(), and arm() again; kick() enters it from outside. call() sits on top: it
 * hands over the request, kicks, and suspends on a queue that the reply handler fills from within
 * process(). The handlers hold weak references, so a pending wait does not keep the connection
 * alive.
 */
#include "devices/central/bluez/dbus_connection.hpp"

#include "core/logging.hpp"
#include "devices/central/async_queue.hpp"

#include <poll.h>
#include <unistd.h>

#include <sdbus-c++/sdbus-c++.h>

namespace pelmora::devices::central::bluez {

// The name has to stay in front: BluezPeripheral::connect() recognises an error by the start of
// this text.
std::string error_text(const sdbus::Error& error) {
    if (error.getMessage().empty()) return error.getName();
    return error.getName() + ": " + error.getMessage();
}

Result<std::shared_ptr<DbusConnection>> DbusConnection::open_system_bus(
    asio::any_io_executor executor) {
    try {
        auto connection =
            std::make_shared<DbusConnection>(executor, sdbus::createSystemBusConnection());
        // Cannot move into the constructor: weak_from_this() is empty until a shared_ptr owns the
        // object, and the handlers would then do nothing.
        connection->start();
        return connection;
    } catch (const sdbus::Error& e) {
        return Failure{error_text(e)};
    } catch (const std::exception& e) {
        return Failure{e.what()};
    }
}

DbusConnection::DbusConnection(asio::any_io_executor executor,
                               std::unique_ptr<sdbus::IConnection> connection)
    : executor_(executor),
      connection_(std::move(connection)),
      // A duplicate, so that closing ours leaves sd-bus's own descriptor alone.
      fd_(executor, ::dup(connection_->getEventLoopPollData().fd)),
      timer_(executor) {}

// Defined here because the header only declares IConnection, and deleting one needs the complete
// type.
DbusConnection::~DbusConnection() = default;

std::unique_ptr<sdbus::IProxy> DbusConnection::proxy(const std::string& path) {
    return sdbus::createProxy(*connection_, kBluezService, path);
}

void DbusConnection::start() {
    arm();
}

// Posting keeps process() from being entered again when a handler running inside it sends
// something. Three kicks before the posted handler runs cost one round; the flag drops before
// process(), so a kick during that round posts another.
void DbusConnection::kick() {
    if (kick_posted_) return;
    kick_posted_ = true;
    asio::post(executor_, [weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            self->kick_posted_ = false;
            self->process();
        }
    });
}

void DbusConnection::process() {
    try {
        while (connection_->processPendingRequest()) {
        }
    } catch (const std::exception& e) {
        logging::warn(logging::kCentralTarget, "D-Bus processing failed: {}", e.what());
    }
    arm();
}

// Keeps at most one read wait and one write wait outstanding; the flags tell which are. The poll
// data is fetched anew because sd-bus's wishes change with each message handled.
void DbusConnection::arm() {
    sdbus::IConnection::PollData poll_data{};
    try {
        poll_data = connection_->getEventLoopPollData();
    } catch (const std::exception& e) {
        logging::warn(logging::kCentralTarget, "D-Bus connection lost: {}", e.what());
        return;
    }
    auto on_ready = [weak = weak_from_this()](bool reading) {
        return [weak, reading](const boost::system::error_code& ec) {
            auto self = weak.lock();
            if (!self) return;
            (reading ? self->read_armed_ : self->write_armed_) = false;
            if (!ec) self->process();
        };
    };
    if (!read_armed_) {
        read_armed_ = true;
        fd_.async_wait(asio::posix::stream_descriptor::wait_read, on_ready(true));
    }
    // Waits for writability only while sd-bus has output left. A socket is usually writable, so
    // waiting regardless would spin.
    if ((poll_data.events & POLLOUT) && !write_armed_) {
        write_armed_ = true;
        fd_.async_wait(asio::posix::stream_descriptor::wait_write, on_ready(false));
    }
    // sd-bus gives an absolute CLOCK_MONOTONIC deadline (what steady_clock reads on Linux).
    if (poll_data.timeout_usec != UINT64_MAX) {
        // A timeout_usec of 5000000 means five seconds after the clock's epoch, not five seconds
        // from now. Setting the expiry cancels the previous wait, whose handler then sees an error
        // code and does nothing.
        timer_.expires_at(
            asio::steady_timer::time_point(std::chrono::microseconds(poll_data.timeout_usec)));
        timer_.async_wait([weak = weak_from_this()](const boost::system::error_code& ec) {
            if (auto self = weak.lock(); self && !ec) self->process();
        });
    } else {
        timer_.cancel();
    }
}

Task<Result<std::shared_ptr<sdbus::MethodReply>>> DbusConnection::call(sdbus::IProxy& proxy,
                                                                       sdbus::MethodCall call) {
    using Reply = Result<std::shared_ptr<sdbus::MethodReply>>;
    // This frame owns the queue and the handler only watches it, so a reply arriving after the
    // task is destroyed is dropped.
    auto box = AsyncQueue<Reply>::create(executor_);
    try {
        proxy.callMethod(call, [weak = std::weak_ptr(box)](sdbus::MethodReply& reply,
                                                           const sdbus::Error* error) {
            auto target = weak.lock();
            if (!target) return;
            if (error) {
                target->push(Failure{error_text(*error)});
            } else {
                // The reference is valid only during the callback, so a copy carries the reply to
                // the waiting coroutine.
                target->push(std::make_shared<sdbus::MethodReply>(reply));
            }
        });
    } catch (const sdbus::Error& e) {
        co_return Failure{error_text(e)};
    }
    // The new call can change both the pending output and the next deadline, so the waits have to
    // be armed again.
    kick();
    auto reply = co_await box->pop();
    if (!reply) co_return Failure{"No reply"};
    co_return std::move(*reply);
}

}  // namespace pelmora::devices::central::bluez
