// How long the rider's phone is locked out of the companion server while a stranger floods
// it: idle sockets, slow headers, or unpaired WebSockets, each re-opened as soon as the server
// closes it. For each flood, prints the time until a client with the link token and a client
// from a paired address get their first ride state, and until another address gets the page
// (">N ms" when they never did). Loopback only.
//   companion_lockout [SECONDS_TO_GIVE_UP]
#include "companion/server.hpp"
#include "core/channel.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using pelmora::companion::CompanionServer;

constexpr const char* kToken = "lockout-bench-token";
// The server is given this address as already paired. The floods use other loopback addresses, so
// they do not share its address.
constexpr const char* kPaired = "127.0.0.9";

long long ms_since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Connects from a chosen loopback address, so the server sees `from` as the peer. The caller owns
// the returned descriptor; on a failed connection it is closed here and -1 comes back.
int raw_connect(std::uint16_t port, const char* from) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    // The port stays zero, which lets the system pick a free one for each connection.
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    (void)::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Asks without waiting. A readable socket that yields no bytes has reached its end, and a negative
// result is an error such as a reset. Bytes that do arrive are thrown away, so a reply followed by
// a close is noticed once the reply has been drained.
bool closed_by_peer(int fd) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    char buf[512];
    return ::recv(fd, buf, sizeof buf, MSG_DONTWAIT) <= 0;
}

// Keeps `count` raw connections from `from` open, sending `first_bytes` on each, re-opening
// any the server closes.
void hold_raw(std::uint16_t port, const char* from, int count, std::string first_bytes,
              const std::atomic<bool>& stop) {
    // -1 marks an empty slot, so the first pass opens every connection by the same path that later
    // replaces closed ones.
    std::vector<int> fds(static_cast<std::size_t>(count), -1);
    while (!stop) {
        for (int& fd : fds) {
            if (fd >= 0 && closed_by_peer(fd)) {
                ::close(fd);
                fd = -1;
            }
            // Tested after the close above, so a dropped connection is replaced in the same pass.
            // If connecting fails, the slot stays at -1 and is tried again on the next pass.
            if (fd < 0) {
                fd = raw_connect(port, from);
                if (fd >= 0 && !first_bytes.empty())
                    (void)::send(fd, first_bytes.data(), first_bytes.size(), MSG_NOSIGNAL);
            }
        }
        std::this_thread::sleep_for(20ms);
    }
    for (int fd : fds) {
        if (fd >= 0) ::close(fd);
    }
}

struct Ws {
    // Declared before the stream, which is built on it and must be destroyed first.
    net::io_context ioc;
    websocket::stream<beast::tcp_stream> ws{ioc};
};

// A WebSocket from `from` with this request target; nothing when it could not be opened.
std::unique_ptr<Ws> open_ws(std::uint16_t port, const char* from, const std::string& target) {
    auto c = std::make_unique<Ws>();
    beast::error_code ec;
    auto& socket = beast::get_lowest_layer(c->ws).socket();
    // Opened and bound by hand before connecting, because the source address has to be fixed by
    // then. Port 0 leaves the port to the system.
    socket.open(tcp::v4(), ec);
    socket.bind(tcp::endpoint(net::ip::make_address(from), 0), ec);
    beast::get_lowest_layer(c->ws).expires_after(1s);
    beast::get_lowest_layer(c->ws).connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port),
                                           ec);
    if (ec) return nullptr;
    c->ws.handshake("127.0.0.1:" + std::to_string(port), target, ec);
    if (ec) return nullptr;
    return c;
}

// Keeps one unpaired WebSocket from `from` open (reading until the server ends it), re-opening
// it whenever the server closes it.
void hold_websockets(std::uint16_t port, const char* from, const std::atomic<bool>& stop) {
    while (!stop) {
        auto c = open_ws(port, from, "/");
        if (!c) {
            // A refused attempt waits briefly, so that the thread does not spin while the server
            // turns it away.
            std::this_thread::sleep_for(20ms);
            continue;
        }
        beast::flat_buffer buffer;
        beast::error_code ec;
        while (!stop && !ec) {
            beast::get_lowest_layer(c->ws).expires_after(200ms);
            c->ws.read(buffer, ec);
            if (ec == beast::error::timeout) ec = {};
            // The content is of no interest; dropping it keeps the buffer from growing over a long
            // flood.
            buffer.consume(buffer.size());
        }
    }
}

// One attempt of the rider's client: true once a ride state came within a second.
bool rider_attempt(std::uint16_t port, const char* from, const std::string& target) {
    // Each attempt uses a new connection, which is released on every return path, so a failed try
    // leaves nothing open for the next.
    auto c = open_ws(port, from, target);
    if (!c) return false;
    const auto until = Clock::now() + 1s;
    beast::flat_buffer buffer;
    while (Clock::now() < until) {
        beast::error_code ec;
        beast::get_lowest_layer(c->ws).expires_after(until - Clock::now());
        c->ws.read(buffer, ec);
        if (ec) return false;
        const auto text = beast::buffers_to_string(buffer.data());
        // Emptied before the test, so that a message of another type is skipped and the next one
        // is examined from its own start.
        buffer.consume(buffer.size());
        if (text.starts_with(R"({"type":"ride_state")")) return true;
    }
    return false;
}

bool page_attempt(std::uint16_t port, const char* from) {
    const int fd = raw_connect(port, from);
    if (fd < 0) return false;
    const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    pollfd p{fd, POLLIN, 0};
    char buf[32] = {};
    // The expected status line start is exactly 15 bytes. Another status, a shorter first read or
    // a second without data counts as a failed attempt, which `time_until` repeats.
    const bool ok = ::poll(&p, 1, 1000) > 0 && ::recv(fd, buf, 15, 0) == 15 &&
                    std::string(buf, 15) == "HTTP/1.1 200 OK";
    ::close(fd);
    return ok;
}

// Retries until `attempt` succeeds; the time it took, or nothing by `give_up`.
std::optional<long long> time_until(const std::function<bool()>& attempt,
                                    std::chrono::seconds give_up) {
    const auto start = Clock::now();
    // The limit is checked between attempts only. One begun at 19.9 s of 20 may still succeed
    // later, and its full time is returned.
    while (Clock::now() - start < give_up) {
        if (attempt()) return ms_since(start);
        std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
}

std::string figure(std::optional<long long> ms, std::chrono::seconds give_up) {
    if (ms) return std::to_string(*ms) + " ms";
    // A limit of 20 s with no success prints as ">20000 ms".
    return ">" + std::to_string(give_up.count() * 1000) + " ms";
}

// Starts a new server for each flood, so connections from one do not carry over to the next. The
// threads that `flood` returns must end once the flag is set, since they are joined here.
void run_flood(
    const char* name,
    const std::function<std::vector<std::thread>(std::uint16_t, const std::atomic<bool>&)>& flood,
    std::chrono::seconds give_up) {
    auto [tx, rx] = pelmora::core::channel<pelmora::companion::ClientCommand>();
    CompanionServer::Options options;
    options.address = "127.0.0.1";
    // Port 0 lets the system choose; the real number is known once `listening_port` is no longer
    // zero.
    options.port = 0;
    options.advertise = false;
    options.host_name = "lockout";
    options.pairing.required = true;
    options.pairing.addresses = {kPaired};
    options.pairing.token = kToken;
    auto server = CompanionServer::spawn(std::move(tx), std::move(options));
    while (server->listening_port() == 0) std::this_thread::sleep_for(10ms);
    const auto port = server->listening_port();
    pelmora::companion::RideStatePayload state;
    state.screen = "riding";
    std::atomic<bool> stop{false};
    // Publishes throughout the flood, so that a client let in late still has a fresh state to
    // receive. It borrows locals of this function and so must be joined before they go.
    std::thread publisher([&] {
        while (!stop) {
            server->update_ride_state({pelmora::companion::server::RideState{state}});
            std::this_thread::sleep_for(250ms);
        }
    });
    auto flooders = flood(port, stop);
    std::this_thread::sleep_for(1s);  // the flood is in place

    // The three waits run one after another under the same flood. This client's address is not in
    // the paired list, so the token is what sets it apart.
    const auto token = time_until(
        [&] { return rider_attempt(port, "127.0.0.8", std::string("/?pair=") + kToken); }, give_up);
    const auto paired = time_until([&] { return rider_attempt(port, kPaired, "/"); }, give_up);
    const auto page = time_until([&] { return page_attempt(port, "127.0.0.7"); }, give_up);
    std::printf("%-24s token client %s, paired client %s, another address's page %s\n", name,
                figure(token, give_up).c_str(), figure(paired, give_up).c_str(),
                figure(page, give_up).c_str());
    std::fflush(stdout);
    // Set before the joins, because the flooders and the publisher loop until they see it. The
    // server and the flag outlive them all.
    stop = true;
    for (auto& t : flooders) t.join();
    publisher.join();
    while (rx.try_recv()) {
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The limit applies to each of the three waits in a flood separately, not to the whole run.
    const std::chrono::seconds give_up(argc > 1 ? std::atoi(argv[1]) : 20);
    run_flood(
        "4 idle sockets:",
        [](std::uint16_t port, const std::atomic<bool>& stop) {
            std::vector<std::thread> t;
            // The port is copied because this lambda's parameter is gone once it returns. The flag
            // is borrowed from `run_flood`, which joins the thread first.
            t.emplace_back([port, &stop] { hold_raw(port, "127.0.0.2", 4, "", stop); });
            return t;
        },
        give_up);
    run_flood(
        "4 slow headers:",
        [](std::uint16_t port, const std::atomic<bool>& stop) {
            std::vector<std::thread> t;
            t.emplace_back([port, &stop] {
                // The blank line that ends HTTP headers is left out, so the server keeps waiting
                // for the rest of the request.
                hold_raw(port, "127.0.0.2", 4, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n", stop);
            });
            return t;
        },
        give_up);
    run_flood(
        "16 unpaired WebSockets:",
        [](std::uint16_t port, const std::atomic<bool>& stop) {
            std::vector<std::thread> t;
            // Four addresses with four threads each, and one socket per thread, make the 16
            // connections.
            for (const char* from : {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"}) {
                for (int i = 0; i < 4; ++i)
                    t.emplace_back([port, from, &stop] { hold_websockets(port, from, stop); });
            }
            return t;
        },
        give_up);
    return 0;
}
