#include "companion/session.hpp"

#include "companion/origin_policy.hpp"
#include "companion/page_http.hpp"
#include "core/logging.hpp"

#include <boost/asio/defer.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace pelmora::companion {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

constexpr std::string_view kLogTarget = "pelmora::companion::server";
constexpr std::size_t kMaxMessageBytes = 64 * 1024;
constexpr std::size_t kMaxRequestHeaderBytes = 8 * 1024;

std::string endpoint_text(const SessionSocket& socket) {
    beast::error_code ec;
    const auto peer = socket.remote_endpoint(ec);
    if (ec) return "unknown peer";
    return peer.address().to_string() + ":" + std::to_string(peer.port());
}

CompanionCommand to_command(CompanionAction action) {
    switch (action) {
        case CompanionAction::Pause:
            return command::Pause{};
        case CompanionAction::Resume:
            return command::Resume{};
        case CompanionAction::Stop:
            return command::Stop{};
        case CompanionAction::SkipInterval:
            return command::SkipInterval{};
    }
    return command::Pause{};
}

// A write the writer starts from its own handler continues that handler's work: Asio then
// completes it on the same worker instead of waking the other one for every message.
template <class Handler>
struct Continued {
    Handler handler;

    template <class... Args>
    void operator()(Args&&... args) {
        handler(std::forward<Args>(args)...);
    }

    friend bool asio_handler_is_continuation(Continued*) { return true; }
};

template <class Handler>
Continued<Handler> continued(Handler handler) {
    return {std::move(handler)};
}

// The value of `pair` (the companion page's link token) in the request target's query, empty
// when there is none.
std::string_view token_of(std::string_view target) {
    const auto query = target.find('?');
    if (query == std::string_view::npos) return {};
    std::string_view rest = target.substr(query + 1);
    while (!rest.empty()) {
        const auto amp = rest.find('&');
        const auto pair = rest.substr(0, amp);
        if (pair.starts_with("pair=")) return pair.substr(5);
        if (amp == std::string_view::npos) break;
        rest.remove_prefix(amp + 1);
    }
    return {};
}

class Session : public std::enable_shared_from_this<Session> {
  public:
    Session(SessionSocket socket, std::shared_ptr<ServerCore> core, std::string address)
        : peer_(endpoint_text(socket)),
          address_(std::move(address)),
          ws_(std::move(socket)),
          core_(std::move(core)) {}

    // A session dropped with its event loop (the server stopping) leaves the registry too:
    // the queue's wake-ups refer to this loop.
    ~Session() {
        if (queue_) {
            queue_->close();
            core_->unregister_client(id_);
        }
        if (ticket_) core_->limits.release(*ticket_);
    }

    SessionExecutor executor() { return ws_.get_executor(); }

    // Extra connections are closed at once, before they cost anything but the accept.
    void start() {
        auto admission =
            core_->limits.admit(address_, core_->address_paired(address_),
                                [weak = weak_from_this(), executor = ws_.get_executor()] {
                                    net::post(executor, [weak] {
                                        if (auto self = weak.lock())
                                            self->cut_off("closed to make room");
                                    });
                                });
        close_all(admission.evicted);
        if (!admission.ticket) {
            if (core_->connection_log.allow(address_)) {
                logging::info(kLogTarget, "Companion connection refused (too many): {}", address_);
            }
            return close_socket();
        }
        ticket_ = admission.ticket;
        net::dispatch(ws_.get_executor(),
                      beast::bind_front_handler(&Session::read_request, shared_from_this()));
    }

  private:
    // The upgrade request is read first so that its Origin can be checked before accepting.
    // It is read as raw bytes and handed to the WebSocket layer whole, so a frame that came
    // in the same packet stays the start of the first message.
    void read_request() {
        // A peer that never completes its upgrade is dropped; from then on the WebSocket
        // layer keeps its own time limits.
        handshake_timer_.expires_after(core_->options.limits.upgrade_time);
        handshake_timer_.async_wait([weak = weak_from_this()](beast::error_code ec) {
            if (auto self = weak.lock(); self && !ec) self->close_socket();
        });
        // One that sends nothing at all (an idle or preconnected socket) goes sooner.
        first_byte_timer_.expires_after(core_->options.limits.first_byte_time);
        first_byte_timer_.async_wait([weak = weak_from_this()](beast::error_code ec) {
            if (auto self = weak.lock(); self && !ec) self->close_socket();
        });
        ws_.next_layer().async_wait(tcp::socket::wait_read,
                                    [self = shared_from_this()](beast::error_code ec) {
                                        self->first_byte_timer_.cancel();
                                        if (ec) return self->end(ec.message());
                                        self->read_header();
                                    });
    }

    void read_header() {
        net::async_read_until(
            ws_.next_layer(), net::dynamic_buffer(request_bytes_, kMaxRequestHeaderBytes),
            "\r\n\r\n", beast::bind_front_handler(&Session::on_request, shared_from_this()));
    }

    void on_request(beast::error_code ec, std::size_t) {
        // The buffer's bound was reached before the header's end.
        if (ec == net::error::not_found) return answer(header_too_large_response());
        if (ec) return end(ec.message());
        http::request_parser<http::empty_body> parser;
        parser.header_limit(kMaxRequestHeaderBytes);
        parser.put(net::buffer(request_bytes_), ec);
        if (ec == http::error::header_limit) return answer(header_too_large_response());
        if (ec || !parser.is_header_done()) return refuse(11, "malformed request");
        const auto& request = parser.get();
        // A browser asking for the companion page, not an upgrade.
        if (!websocket::is_upgrade(request)) return answer(page_response(request));
        std::optional<std::string_view> origin;
        if (const auto it = request.find(http::field::origin); it != request.end())
            origin = std::string_view(it->value().data(), it->value().size());
        const auto host = request[http::field::host];
        if (!origin_allowed(origin, std::string_view(host.data(), host.size()),
                            core_->port.load())) {
            return refuse(request.version(), "origin not allowed");
        }
        const auto target = request.target();
        by_token_ =
            core_->link_token_matches(token_of(std::string_view(target.data(), target.size())));
        ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        ws_.read_message_max(kMaxMessageBytes);
        ws_.text(true);
        ws_.async_accept(net::buffer(request_bytes_),
                         beast::bind_front_handler(&Session::on_accept, shared_from_this()));
    }

    void refuse(unsigned version, std::string reason) {
        handshake_timer_.cancel();
        auto response =
            std::make_shared<http::response<http::string_body>>(http::status::forbidden, version);
        response->set(http::field::content_type, "text/plain");
        response->set(http::field::connection, "close");
        response->body() = "Forbidden\n";
        response->prepare_payload();
        http::async_write(ws_.next_layer(), *response,
                          [self = shared_from_this(), response, reason](
                              beast::error_code, std::size_t) { self->end(reason); });
    }

    // One plain HTTP answer, then the connection ends without a word in the log: fetching the
    // page is not a companion connection.
    void answer(PageResponse response) {
        ended_ = true;
        if (ticket_) core_->limits.answered(*ticket_);
        auto held = std::make_shared<PageResponse>(std::move(response));
        http::async_write(ws_.next_layer(), *held,
                          [self = shared_from_this(), held](beast::error_code ec, std::size_t) {
                              if (ec) return self->close_socket();
                              beast::error_code ignored;
                              self->ws_.next_layer().shutdown(tcp::socket::shutdown_send, ignored);
                              self->discard_rest();
                          });
    }

    // What the peer still sends is read and dropped until it closes (for at most 2 s and
    // 1 MiB): closing with unread bytes would reset the connection and could throw the
    // answer away before the peer read it.
    void discard_rest() {
        if (discarded_ == 0) {
            handshake_timer_.expires_after(std::chrono::seconds(2));
            handshake_timer_.async_wait([weak = weak_from_this()](beast::error_code ec) {
                if (auto self = weak.lock(); self && !ec) self->close_socket();
            });
        }
        ws_.next_layer().async_read_some(
            net::buffer(discard_buffer_),
            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                self->discarded_ += n + 1;
                if (ec || self->discarded_ > 1024 * 1024) {
                    self->handshake_timer_.cancel();
                    return self->close_socket();
                }
                self->discard_rest();
            });
    }

    void on_accept(beast::error_code ec) {
        handshake_timer_.cancel();
        request_bytes_ = std::string();
        if (ec) return end(ec.message());
        std::weak_ptr<Session> weak = shared_from_this();
        const auto executor = ws_.get_executor();
        queue_ = std::make_shared<ClientQueue>(
            [weak, executor] {
                // Deferred: woken by the broadcast loop, the writer runs on the same worker
                // right after it instead of waking the other one for every client.
                net::defer(executor, [weak] {
                    if (auto self = weak.lock()) self->write_next();
                });
            },
            [weak, executor] {
                net::post(executor, [weak] {
                    if (auto self = weak.lock()) self->cut_off("outgoing queue full");
                });
            });
        const auto id = core_->register_client({
            .queue = queue_,
            .address = address_,
            .paired = by_token_,
            .drop =
                [weak, executor] {
                    net::post(executor, [weak] {
                        if (auto self = weak.lock()) self->cut_off("not allowed");
                    });
                },
        });
        if (!id) {
            queue_.reset();
            if (core_->connection_log.allow(address_)) {
                logging::info(kLogTarget,
                              "Companion connection refused (too many waiting for an answer): {}",
                              address_);
            }
            closing_ = true;
            end_reason_ = "too many waiting";
            return start_close();
        }
        id_ = *id;
        paired_at_start_ = core_->is_paired(id_);
        close_all(core_->limits.upgraded(*ticket_, paired_at_start_));
        if (core_->connection_log.allow(address_))
            logging::info(kLogTarget, "Companion client connected: {}", peer_);
        if (!paired_at_start_) ask_pairing();
        send_direct(core_->hello, &Session::on_hello);
    }

    // The rider is asked on the desktop; a client left unanswered is closed.
    void ask_pairing() {
        (void)core_->commands.send({id_, address_, command::AskPairing{}});
        pairing_timer_.expires_after(core_->options.pairing.wait);
        pairing_timer_.async_wait([weak = weak_from_this()](beast::error_code ec) {
            auto self = weak.lock();
            if (self && !ec && !self->core_->is_paired(self->id_)) self->cut_off("not paired");
        });
    }

    void send_direct(const SharedText& text, void (Session::*next)(beast::error_code)) {
        in_flight_ = text;
        ws_.async_write(net::buffer(*in_flight_),
                        [self = shared_from_this(), next](beast::error_code ec, std::size_t) {
                            self->in_flight_.reset();
                            ((*self).*next)(ec);
                        });
    }

    // A client paired later gets the snapshot through its queue when it is paired.
    void on_hello(beast::error_code ec) {
        if (ec) return end(ec.message());
        if (closing_) return start_close();
        if (paired_at_start_) {
            if (auto snapshot = core_->sync_snapshot())
                return send_direct(snapshot, &Session::on_snapshot);
        }
        on_snapshot({});
    }

    // From here on broadcasts flow: the writer starts and the reader listens.
    void on_snapshot(beast::error_code ec) {
        if (ec) return end(ec.message());
        if (closing_) return start_close();
        write_next();
        read_next();
    }

    void write_next() {
        if (!queue_ || closing_) return;
        auto text = queue_->pop();
        if (!text) return;
        in_flight_ = std::move(*text);
        ws_.async_write(net::buffer(*in_flight_), continued(beast::bind_front_handler(
                                                      &Session::on_write, shared_from_this())));
    }

    void on_write(beast::error_code ec, std::size_t) {
        in_flight_.reset();
        if (ec) {
            // The writer stops; closing the socket ends the reader too.
            if (!end_reason_) end_reason_ = ec.message();
            queue_->close();
            close_socket();
            return;
        }
        if (closing_) return start_close();
        write_next();
    }

    void read_next() {
        ws_.async_read(buffer_, beast::bind_front_handler(&Session::on_read, shared_from_this()));
    }

    void on_read(beast::error_code ec, std::size_t) {
        if (ec == websocket::error::closed) return end(std::nullopt);
        if (ec) return end(end_reason_.value_or(ec.message()));
        if (!within_rate()) return close_for_policy("too many commands");
        if (ws_.got_text()) handle(beast::buffers_to_string(buffer_.data()));
        buffer_.consume(buffer_.size());
        read_next();
    }

    // Counts messages per second of arrival; one past the limit ends the connection.
    bool within_rate() {
        const auto now = std::chrono::steady_clock::now();
        if (now - window_start_ >= std::chrono::seconds(1)) {
            window_start_ = now;
            in_window_ = 0;
        }
        return ++in_window_ <= core_->options.limits.commands_per_second;
    }

    void handle(const std::string& text) {
        // An unpaired client's messages are not even read.
        if (!core_->is_paired(id_)) return;
        const auto message = ClientMessage::from_json(text);
        if (!message) return;
        if (const auto* c = std::get_if<client::Command>(&message->value)) {
            (void)core_->commands.send({id_, address_, to_command(c->action)});
        } else if (const auto* h = std::get_if<client::ImportHealthProfile>(&message->value)) {
            (void)core_->commands.send({id_, address_, command::ImportHealthProfile{h->data}});
        } else {
            core_->queue_sync_for(*queue_);
        }
    }

    // Ends the connection with a close frame saying why; the reader is not restarted, and
    // the writer hands over to the close once its message is out.
    void close_for_policy(std::string reason) {
        if (closing_) return;
        closing_ = true;
        end_reason_ = std::move(reason);
        queue_->close();
        if (!in_flight_) start_close();
    }

    void start_close() {
        ws_.async_close(
            websocket::close_code::policy_error,
            [self = shared_from_this()](beast::error_code) { self->end(self->end_reason_); });
    }

    // A client that does not keep up is disconnected; the others are not held back.
    void cut_off(std::string reason) {
        end_reason_ = std::move(reason);
        close_socket();
    }

    static void close_all(const std::vector<ConnectionLimits::Close>& closes) {
        for (const auto& close : closes) close();
    }

    void close_socket() {
        beast::error_code ignored;
        ws_.next_layer().shutdown(tcp::socket::shutdown_both, ignored);
        ws_.next_layer().close(ignored);
    }

    // `error` is none for a normal end (a close frame).
    void end(std::optional<std::string> error) {
        if (ended_) return;
        ended_ = true;
        handshake_timer_.cancel();
        first_byte_timer_.cancel();
        pairing_timer_.cancel();
        if (queue_) {
            queue_->close();
            core_->unregister_client(id_);
        }
        if (error) {
            logging::debug(kLogTarget, "Companion client disconnected ({}): {}", peer_, *error);
        } else if (core_->connection_log.allow(address_)) {
            logging::info(kLogTarget, "Companion client disconnected: {}", peer_);
        }
        close_socket();
    }

    std::string peer_;
    std::string address_;
    websocket::stream<SessionSocket> ws_;
    net::steady_timer handshake_timer_{ws_.get_executor()};
    net::steady_timer first_byte_timer_{ws_.get_executor()};
    net::steady_timer pairing_timer_{ws_.get_executor()};
    std::shared_ptr<ServerCore> core_;
    std::string request_bytes_;
    std::array<char, 4096> discard_buffer_{};
    std::size_t discarded_ = 0;
    beast::flat_buffer buffer_;
    std::shared_ptr<ClientQueue> queue_;
    std::uint64_t id_ = 0;
    SharedText in_flight_;
    std::optional<std::string> end_reason_;
    bool ended_ = false;
    std::optional<ConnectionLimits::Ticket> ticket_;
    bool by_token_ = false;
    bool paired_at_start_ = false;
    bool closing_ = false;
    std::chrono::steady_clock::time_point window_start_{};
    unsigned in_window_ = 0;
};

}  // namespace

void start_session(SessionSocket socket, std::shared_ptr<ServerCore> core, std::string address) {
    // Admitted on its own strand, so a close for room never runs beside the session's handlers.
    auto session =
        std::make_shared<Session>(std::move(socket), std::move(core), std::move(address));
    net::dispatch(session->executor(), [session] { session->start(); });
}

}  // namespace pelmora::companion
