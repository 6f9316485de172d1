/*
 * Lets a test talk to a WebSocket server with blocking calls over an asynchronous stream. The loop
 * runs only inside `run_until`, so frames are taken in, and the end of the connection noticed,
 * only while a call waits. One read is kept pending from the handshake on and queues text frames;
 * sending shares that loop, so frames arriving meanwhile wait in `received` for the next receive.
 */
#include "support/ws_client.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

namespace pelmora::testing {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

struct WsClient::Impl {
    net::io_context ioc;
    // Built on `ioc`, so it must be declared after it and is destroyed before it.
    websocket::stream<tcp::socket> ws{ioc};
    beast::flat_buffer buffer;
    std::deque<std::string> received;
    bool reading = false;
    bool ended = false;

    // Starts itself again after each frame. The first error sets `ended` for good and leaves no
    // read pending.
    void read() {
        reading = true;
        ws.async_read(buffer, [this](beast::error_code ec, std::size_t) {
            reading = false;
            if (ec) {
                ended = true;
                return;
            }
            if (ws.got_text()) received.push_back(beast::buffers_to_string(buffer.data()));
            // A read appends to the buffer, so without this the next text would begin with the
            // former one.
            buffer.consume(buffer.size());
            read();
        });
    }

    // Runs the loop until `done` or the time is up.
    template <class Done>
    void run_until(Done done, std::chrono::milliseconds timeout) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            // Worked out anew on each pass, so the limit covers the whole wait and not each
            // handler.
            const auto left = until - std::chrono::steady_clock::now();
            if (left <= std::chrono::steady_clock::duration::zero()) return;
            // A loop that ran out of work stays stopped, and would return at once without running
            // new handlers.
            if (ioc.stopped()) ioc.restart();
            ioc.run_one_for(left);
        }
    }
};

WsClient::WsClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
WsClient::~WsClient() = default;

std::unique_ptr<WsClient> WsClient::connect(std::uint16_t port,
                                            const std::map<std::string, std::string>& headers,
                                            std::string* error) {
    return connect_with(port, From{}, headers, error);
}

std::unique_ptr<WsClient> WsClient::connect_from(std::uint16_t port, const From& from,
                                                 std::string* error) {
    return connect_with(port, from, {}, error);
}

std::unique_ptr<WsClient> WsClient::connect_with(std::uint16_t port, const From& from,
                                                 const std::map<std::string, std::string>& headers,
                                                 std::string* error) {
    auto impl = std::make_unique<Impl>();
    beast::error_code ec;
    auto& socket = impl->ws.next_layer();
    // Each step runs only if the one before succeeded, so `ec` keeps the first failure. Binding
    // sets the address the server sees; port 0 lets the system pick the source port.
    if (!socket.open(tcp::v4(), ec) &&
        !socket.bind(tcp::endpoint(net::ip::make_address(from.address), 0), ec)) {
        socket.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port), ec);
    }
    if (!ec) {
        // Must be set before the handshake, which applies it to the request it builds.
        impl->ws.set_option(
            websocket::stream_base::decorator([headers](websocket::request_type& r) {
                for (const auto& [name, value] : headers) r.set(name, value);
            }));
        impl->ws.handshake("127.0.0.1:" + std::to_string(port), from.target, ec);
    }
    if (ec) {
        if (error) *error = ec.message();
        return nullptr;
    }
    // The pending read holds a pointer to the Impl, which stays valid when the unique_ptr is moved
    // into the client.
    impl->read();
    return std::unique_ptr<WsClient>(new WsClient(std::move(impl)));
}

std::optional<std::string> WsClient::receive(std::chrono::milliseconds timeout) {
    impl_->run_until([&] { return !impl_->received.empty() || impl_->ended; }, timeout);
    // Frames queued before the connection ended are still handed out, one a call.
    if (impl_->received.empty()) return std::nullopt;
    std::string text = std::move(impl_->received.front());
    impl_->received.pop_front();
    return text;
}

std::deque<std::string> WsClient::receive_for(std::chrono::milliseconds span) {
    // Waits out the whole span unless the connection ends; frames queued earlier are returned too.
    impl_->run_until([&] { return impl_->ended; }, span);
    return std::exchange(impl_->received, {});
}

namespace {

bool write(WsClient::Impl& impl, const std::string& bytes, bool text) {
    if (impl.ended) return false;
    bool done = false;
    beast::error_code result;
    // The frame type stays set on the stream, so each write chooses it anew.
    impl.ws.text(text);
    impl.ws.async_write(net::buffer(bytes), [&](beast::error_code ec, std::size_t) {
        done = true;
        result = ec;
    });
    impl.run_until([&] { return done; }, std::chrono::seconds(10));
    return done && !result;
}

}  // namespace

bool WsClient::send(const std::string& text) {
    return write(*impl_, text, true);
}

bool WsClient::send_binary(const std::string& bytes) {
    return write(*impl_, bytes, false);
}

void WsClient::close() {
    if (impl_->ended) return;
    bool done = false;
    impl_->ws.async_close(websocket::close_code::normal, [&](beast::error_code) { done = true; });
    // The close handler alone is not enough: `ended` is set by the pending read when it fails.
    impl_->run_until([&] { return done && impl_->ended; }, std::chrono::seconds(5));
}

bool WsClient::ended() const {
    return impl_->ended;
}

std::uint16_t free_loopback_port() {
    net::io_context ioc;
    // Port 0 makes the system choose; the acceptor closes on return and gives the port up.
    tcp::acceptor acceptor(ioc, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
    return acceptor.local_endpoint().port();
}

}  // namespace pelmora::testing
