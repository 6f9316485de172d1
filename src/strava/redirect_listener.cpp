/*
 * Waits on a loopback port for the browser request that ends a Strava authorization, and turns it
 * into one answer: a code, a denial or a timeout. open prepares the socket and builds the
 * listener, whose own thread runs serve until the deadline or the destructor stops it. serve
 * accepts one connection at a time and gives it to take, which checks the request and replies to
 * the browser. settle stores the first answer under the mutex and calls wake_, after which another
 * thread can fetch it with answer.
 */
#include "strava/redirect_listener.hpp"

#include "core/logging.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <random>

namespace pelmora::strava {
namespace {

constexpr std::string_view kTarget = "pelmora::strava::redirect";
// A browser's request line and headers fit well within this; anything longer is not one.
constexpr std::size_t kMaxRequestBytes = 8192;
// For the whole head, not for each read: read_head works out the remaining time before every wait,
// so a sender that trickles bytes gains nothing.
constexpr int kReadLimitMs = 5000;
constexpr std::size_t kMaxCodeChars = 256;

// Undoes query encoding: "a%2Db+c" becomes "a-b c". A '%' without two hex digits after it stays as
// it is.
std::string decoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() &&
            std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            // Both digits were checked above, so stoi has a valid number of at most 255 and does
            // not throw.
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += text[i] == '+' ? ' ' : text[i];
        }
    }
    return out;
}

// A pair without '=' is dropped, and emplace keeps the first of two equal names: "a=1&b&a=2"
// yields only a = "1".
std::map<std::string, std::string> query_fields(std::string_view query) {
    std::map<std::string, std::string> out;
    while (!query.empty()) {
        const auto end = std::min(query.find('&'), query.size());
        const std::string_view pair = query.substr(0, end);
        const auto eq = pair.find('=');
        if (eq != std::string_view::npos) {
            // Decoded after the split, so an encoded '&' or '=' inside a value does not cut it.
            out.emplace(decoded(pair.substr(0, eq)), decoded(pair.substr(eq + 1)));
        }
        // The last pair has no '&' behind it; the cap keeps the removal within the text.
        query.remove_prefix(std::min(end + 1, query.size()));
    }
    return out;
}

// Accepts 1 to 256 letters, digits, '-', '_' or '.'; take turns down a code with anything else in
// it.
bool plain_code(const std::string& code) {
    return !code.empty() && code.size() <= kMaxCodeChars &&
           std::all_of(code.begin(), code.end(), [](unsigned char c) {
               return std::isalnum(c) || c == '-' || c == '_' || c == '.';
           });
}

// The words go into the page unescaped. The callers pass fixed sentences; text from a request
// would have to be escaped first.
void reply(int connection, int status, const char* reason, std::string_view words) {
    const std::string body =
        "<!doctype html><html><head><meta charset=\"utf-8\"><title>Torvel"
        "</title></head><body style=\"font-family:sans-serif\"><p>" +
        std::string(words) + "</p></body></html>";
    const std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason +
                             "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                             std::to_string(body.size()) +
                             "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
    // MSG_NOSIGNAL keeps a browser that has already hung up from ending the process with SIGPIPE.
    const std::string all = head + body;
    (void)::send(connection, all.data(), all.size(), MSG_NOSIGNAL);
}

// The request's head, read within the time limit; nothing when none came whole.
std::optional<std::string> read_head(int connection) {
    std::string head;
    char buffer[1024];
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadLimitMs);
    // Searches all that has arrived, because the blank line may be split between two reads.
    while (head.find("\r\n\r\n") == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        // The size is checked before a read, so a head can still grow from 8191 to 9215 bytes with
        // the last one.
        if (left.count() <= 0 || head.size() >= kMaxRequestBytes) return std::nullopt;
        pollfd p{connection, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
        const auto n = ::recv(connection, buffer, sizeof buffer, 0);
        // Zero means the other side closed before the head was complete.
        if (n <= 0) return std::nullopt;
        head.append(buffer, static_cast<std::size_t>(n));
    }
    return head;
}

}  // namespace

// Returns the running listener, or a text saying what failed. The time limit starts counting when
// the listener is constructed, not when the browser opens.
std::variant<std::unique_ptr<RedirectListener>, std::string> RedirectListener::open(
    std::string state, std::chrono::milliseconds limit, std::function<void()> wake) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return std::string("could not open a socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;  // the system picks a free port
    socklen_t length = sizeof address;
    // getsockname has to follow bind: it replaces the port 0 in address with the one the system
    // chose, which redirect_uri then needs.
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(s, 8) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(s);
        return std::string("could not listen on 127.0.0.1");
    }
    // From here on the socket belongs to the listener, and serve closes it.
    return std::unique_ptr<RedirectListener>(
        new RedirectListener(s, ntohs(address.sin_port), std::move(state), limit, std::move(wake)));
}

RedirectListener::RedirectListener(int socket, int port, std::string state,
                                   std::chrono::milliseconds limit, std::function<void()> wake)
    : socket_(socket),
      stop_(::eventfd(0, EFD_CLOEXEC)),
      port_(port),
      state_(std::move(state)),
      deadline_(std::chrono::steady_clock::now() + limit),
      wake_(std::move(wake)) {
    // Started in the body, once the members serve reads have been initialized.
    thread_ = std::thread([this] { serve(); });
}

// The order matters: the flag is set before the event is written, so the woken thread sees it, and
// stop_ is closed only after the join because the thread polls it until then.
RedirectListener::~RedirectListener() {
    stopping_ = true;
    // Wakes the listener's wait at once: closing never holds up the frame that closes it.
    const std::uint64_t one = 1;
    if (stop_ >= 0) (void)::write(stop_, &one, sizeof one);
    if (thread_.joinable()) thread_.join();
    if (stop_ >= 0) ::close(stop_);
}

std::string RedirectListener::redirect_uri() const {
    return "http://127.0.0.1:" + std::to_string(port_) + kRedirectPath;
}

// Empty until something is settled. The caller gets a copy, so the lock is not held while it is
// used.
std::optional<RedirectAnswer> RedirectListener::answer() const {
    const std::lock_guard lock(mutex_);
    return answer_;
}

void RedirectListener::settle(RedirectAnswer answer) {
    {
        const std::lock_guard lock(mutex_);
        // The first answer stays; a timeout that comes after a code does not replace it.
        if (answer_) return;
        answer_ = std::move(answer);
    }
    // Called after the lock is released, so the callback may call answer. It runs on the
    // listener's thread and must not destroy the listener, whose destructor would then join its
    // own thread.
    if (wake_) wake_();
}

void RedirectListener::serve() {
    // Closed as soon as the listener stops, so that nothing waits in its backlog.
    struct Closer {
        int socket;
        ~Closer() { ::close(socket); }
    } closer{socket_};
    while (!stopping_) {
        // Worked out afresh on each round, since refused requests and early wake-ups use up part
        // of the time.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline_ - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            settle(RedirectAnswer{RedirectAnswer::Kind::TimedOut, {}});
            logging::info(kTarget, "No answer from Strava within the time limit");
            return;
        }
        pollfd p[2] = {{socket_, POLLIN, 0}, {stop_, POLLIN, 0}};
        const int waits = stop_ >= 0 ? 2 : 1;
        // Without the stop event, short waits keep closing quick.
        const long wait = stop_ >= 0 ? left.count() : std::min<long>(left.count(), 50);
        // A timeout, an error and the stop event all go back to the top, where the flag and the
        // deadline decide what happens.
        if (::poll(p, waits, static_cast<int>(wait)) <= 0 || (p[0].revents & POLLIN) == 0) {
            continue;
        }
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        const int connection =
            ::accept4(socket_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
        // The connection may be gone again between poll and accept; that is no reason to stop
        // listening.
        if (connection < 0) continue;
        if (peer.sin_family != AF_INET || peer.sin_addr.s_addr != htonl(INADDR_LOOPBACK)) {
            char text[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
            logging::warn(kTarget, "Refused a request from {} on the Strava redirect", text);
        } else {
            // take only reads and replies; the connection is closed here whichever way it returns.
            take(connection);
        }
        ::close(connection);
    }
}

// Each check that fails returns without settling, so a stray or wrong request leaves the listener
// waiting for the real one.
void RedirectListener::take(int connection) {
    const auto head = read_head(connection);
    if (!head) {
        logging::warn(kTarget, "Refused an incomplete request on the Strava redirect");
        return;
    }
    // The line end is there, since read_head returns only a head that contains a blank line.
    const std::string_view line(head->data(), head->find("\r\n"));
    constexpr std::string_view get = "GET ";
    // For "GET /x?state=a HTTP/1.1" the search starts at the '/' and stops at the space before
    // "HTTP", leaving "/x?state=a" as the target.
    const auto target_end = line.find(' ', get.size());
    if (line.rfind(get, 0) != 0 || target_end == std::string_view::npos) {
        reply(connection, 405, "Method Not Allowed", "Not here.");
        logging::warn(kTarget, "Refused a request on the Strava redirect that is not a GET");
        return;
    }
    const std::string_view target = line.substr(get.size(), target_end - get.size());
    const auto mark = target.find('?');
    // Without a '?' mark is npos, and substr then takes the whole target.
    const std::string_view path = target.substr(0, mark);
    if (path != kRedirectPath) {
        reply(connection, 404, "Not Found", "Not here.");
        logging::warn(kTarget, "Refused a request for another path on the Strava redirect");
        return;
    }
    // Comes after the path check, so a browser's request for something else, such as a page icon,
    // gets a 404 here and not a conflict.
    if (answer()) {
        reply(connection, 409, "Conflict", "Torvel has its answer from Strava already.");
        logging::warn(kTarget, "Refused a second request on the Strava redirect");
        return;
    }
    const auto fields =
        query_fields(mark == std::string_view::npos ? std::string_view() : target.substr(mark + 1));
    const auto state = fields.find("state");
    // Checked before error and code: a request that does not carry this listener's state can
    // neither deny nor complete the link.
    if (state == fields.end() || state->second != state_) {
        reply(connection, 400, "Bad Request", "This answer is not for Torvel's request.");
        logging::warn(kTarget, "Refused a request with a wrong state on the Strava redirect");
        return;
    }
    // An error wins over a code in the same request, and only a refusal by the rider settles the
    // matter.
    if (const auto error = fields.find("error"); error != fields.end()) {
        if (error->second != "access_denied") {
            reply(connection, 400, "Bad Request", "Torvel does not know this answer.");
            logging::warn(kTarget, "Refused an unknown error on the Strava redirect");
            return;
        }
        reply(connection, 200, "OK",
              "Torvel was not allowed to upload to Strava. You can close "
              "this tab.");
        logging::info(kTarget, "The rider did not allow Torvel on Strava");
        settle(RedirectAnswer{RedirectAnswer::Kind::Denied, {}});
        return;
    }
    const auto code = fields.find("code");
    if (code == fields.end() || !plain_code(code->second)) {
        reply(connection, 400, "Bad Request", "This answer carries no usable code.");
        logging::warn(kTarget, "Refused a request without a usable code on the Strava redirect");
        return;
    }
    reply(connection, 200, "OK", "Torvel is connected to Strava. You can close this tab.");
    logging::info(kTarget, "Strava's answer arrived");
    // The code travels in the answer alone; the log line above leaves it out.
    settle(RedirectAnswer{RedirectAnswer::Kind::Code, code->second});
}

// 32 characters with 64 choices each make 6 bits apiece, 192 in all. None of them is changed by
// query decoding, so the value that comes back can be compared as it is.
std::string random_state() {
    static constexpr char kChars[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::random_device device;
    // Both ends are included: 0 to 63 covers the 64 characters and leaves out the terminating zero
    // of the array.
    std::uniform_int_distribution<int> pick(0, 63);
    std::string state;
    for (int i = 0; i < 32; ++i) state += kChars[pick(device)];
    return state;
}

}  // namespace pelmora::strava
