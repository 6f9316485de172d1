// The server thread: its two-worker event loop, the advertisement, the listener with its
// accept loop, and the broadcast loop that sends the ride state every 250 ms.
#include "companion/advertise.hpp"
#include "companion/server_core.hpp"
#include "companion/session.hpp"
#include "core/logging.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include <fcntl.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

namespace pelmora::companion {
namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;

constexpr std::string_view kLogTarget = "pelmora::companion::server";
constexpr std::string_view kServiceType = "_pelmora._tcp.local.";
constexpr auto kTick = std::chrono::milliseconds(250);

// Marks a descriptor close-on-exec, so programs the application starts do not inherit it.
void close_on_exec(int fd) {
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

class Listener : public std::enable_shared_from_this<Listener> {
  public:
    Listener(net::io_context& ioc, tcp::acceptor acceptor, std::shared_ptr<ServerCore> core)
        : ioc_(ioc), acceptor_(std::move(acceptor)), backoff_timer_(ioc), core_(std::move(core)) {}

    void accept_next() {
        acceptor_.async_accept(
            net::make_strand(ioc_),
            [self = shared_from_this()](boost::system::error_code ec, SessionSocket socket) {
                if (ec) return self->wait_after(ec);
                self->backoff_ = kFirstBackoff;
                self->logged_errors_.clear();
                close_on_exec(socket.native_handle());
                self->admit(std::move(socket));
                self->accept_next();
            });
    }

  private:
    static constexpr auto kFirstBackoff = std::chrono::milliseconds(100);
    static constexpr auto kLongestBackoff = std::chrono::seconds(2);

    void admit(SessionSocket socket) {
        boost::system::error_code ec;
        const auto peer = socket.remote_endpoint(ec);
        if (ec) return;
        start_session(std::move(socket), core_, peer.address().to_string());
    }

    // An accept that fails (out of descriptors, mostly) fails again at once: the loop waits,
    // longer each time, and says so once per kind of error until an accept succeeds.
    void wait_after(const boost::system::error_code& ec) {
        if (logged_errors_.insert(ec.value()).second)
            logging::warn(kLogTarget, "Companion accept error: {}", ec.message());
        backoff_timer_.expires_after(backoff_);
        backoff_ = std::min<std::chrono::milliseconds>(backoff_ * 2, kLongestBackoff);
        backoff_timer_.async_wait([self = shared_from_this()](boost::system::error_code e) {
            if (!e) self->accept_next();
        });
    }

    net::io_context& ioc_;
    tcp::acceptor acceptor_;
    net::steady_timer backoff_timer_;
    std::shared_ptr<ServerCore> core_;
    std::chrono::milliseconds backoff_ = kFirstBackoff;
    std::set<int> logged_errors_;
};

class BroadcastLoop : public std::enable_shared_from_this<BroadcastLoop> {
  public:
    BroadcastLoop(net::io_context& ioc, std::shared_ptr<ServerCore> core)
        : timer_(net::make_strand(ioc)), core_(std::move(core)) {}

    void start() {
        timer_.expires_after(std::chrono::milliseconds(0));  // the first tick is immediate
        wait();
    }

  private:
    void wait() {
        timer_.async_wait([self = shared_from_this()](boost::system::error_code ec) {
            if (ec) return;
            self->tick();
            self->timer_.expires_at(self->timer_.expiry() + kTick);
            self->wait();
        });
    }

    void tick() {
        SharedText ride_state;
        SharedText coach;
        {
            std::lock_guard lock(core_->state_mutex);
            ride_state = core_->ride_state_json;
            coach = core_->last_coach_json;
        }
        if (ride_state) core_->broadcast(ride_state, true);
        // A new cue goes out once more, so a client that missed the first send still gets it.
        const bool changed = coach && (!previous_coach_ || *coach != *previous_coach_);
        if (changed) core_->broadcast(coach);
        previous_coach_ = coach;
    }

    net::steady_timer timer_;
    std::shared_ptr<ServerCore> core_;
    SharedText previous_coach_;
};

std::optional<tcp::acceptor> bind_listener(net::io_context& ioc, const ServerCore& core,
                                           boost::system::error_code& ec) {
    const auto address = net::ip::make_address(core.options.address, ec);
    if (ec) return std::nullopt;
    const tcp::endpoint endpoint(address, core.options.port);
    tcp::acceptor acceptor(ioc);
    if (acceptor.open(endpoint.protocol(), ec)) return std::nullopt;
    close_on_exec(acceptor.native_handle());
    // Lets a restarted program bind while old connections linger; a listener that is still
    // running keeps the port to itself.
    if (acceptor.set_option(net::socket_base::reuse_address(true), ec)) return std::nullopt;
    if (acceptor.bind(endpoint, ec)) return std::nullopt;
    if (acceptor.listen(net::socket_base::max_listen_connections, ec)) return std::nullopt;
    return acceptor;
}

}  // namespace

void run_server(std::shared_ptr<ServerCore> core) {
    net::io_context ioc(2);

    std::shared_ptr<void> advertisement;
    if (core->options.advertise) {
        advertisement = advertise_service(core->options.host_name, core->options.port);
    }

    boost::system::error_code ec;
    auto acceptor = bind_listener(ioc, *core, ec);
    if (!acceptor) {
        logging::error(kLogTarget, "Companion server failed to bind port {}: {}",
                       core->options.port, ec.message());
        return;
    }
    core->port = acceptor->local_endpoint().port();
    logging::info(kLogTarget, "Companion server listening on port {} ({})", core->port.load(),
                  kServiceType);

    std::make_shared<BroadcastLoop>(ioc, core)->start();
    std::make_shared<Listener>(ioc, std::move(*acceptor), core)->accept_next();

    {
        std::lock_guard lock(core->loop_mutex);
        if (core->stop_requested) return;
        core->loop = &ioc;
    }
    std::thread worker([&ioc] {
        pthread_setname_np(pthread_self(), "pelmora-comp-io");
        ioc.run();
    });
    ioc.run();
    worker.join();
    {
        std::lock_guard lock(core->loop_mutex);
        core->loop = nullptr;
    }
    // Nothing that refers to this loop may outlive it.
    std::lock_guard lock(core->registry->mutex);
    core->registry->clients.clear();
}

}  // namespace pelmora::companion
