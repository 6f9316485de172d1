// Many companion clients on one thread: each counts the ride states it receives and, for
// each new one, the time from its update (the steady-clock stamp in `elapsed_secs`) to its
// arrival. Prints one line of figures.
//   companion_bench_clients PORT CLIENTS WARMUP_SECONDS SECONDS
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

// Every client holds a reference to the one instance in `main`. It needs no lock, because the
// completions run inside the `run_for` calls of that same thread.
struct Totals {
    bool measuring = false;
    std::uint64_t ride_states = 0;
    std::vector<double> latencies_ms;
    std::size_t failed = 0;
};

std::uint64_t now_ns() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
            .count());
}

class Client : public std::enable_shared_from_this<Client> {
  public:
    Client(net::io_context& ioc, Totals& totals) : ws_(ioc), totals_(totals) {}

    // Connects and shakes hands synchronously, so a client is ready before `main` starts the next.
    // A failure is counted once and no read is queued.
    void start(std::uint16_t port) {
        beast::error_code ec;
        ws_.next_layer().connect({net::ip::make_address("127.0.0.1"), port}, ec);
        if (!ec) ws_.handshake("127.0.0.1:" + std::to_string(port), "/", ec);
        if (ec) {
            ++totals_.failed;
            return;
        }
        read();
    }

  private:
    void read() {
        // The handler holds a shared pointer to the client, which keeps it alive while a read is
        // pending. Each completion queues the next read, so a client has one outstanding at a
        // time.
        ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) {
                ++self->totals_.failed;
                return;
            }
            self->take(beast::buffers_to_string(self->buffer_.data()));
            // Without this the next message would be appended to the old one, and `take` would
            // find the old stamp again.
            self->buffer_.consume(self->buffer_.size());
            self->read();
        });
    }

    void take(const std::string& text) {
        const std::uint64_t arrived = now_ns();
        if (!text.starts_with(R"({"type":"ride_state")")) return;
        const auto at = text.find(R"("elapsed_secs":)");
        if (at == std::string::npos) return;
        // The searched key is 15 characters long, quotes and colon included, so parsing begins at
        // the first character of the value and stops at the first non-digit.
        const std::uint64_t stamp = std::strtoull(text.c_str() + at + 15, nullptr, 10);
        if (!totals_.measuring) {
            // Remembered during the warm-up too, so that a repeat of this state after measuring
            // starts is not taken for a new one.
            last_stamp_ = stamp;
            return;
        }
        ++totals_.ride_states;
        // A repeated stamp counts as a ride state but gives no latency. The second test keeps the
        // unsigned subtraction from wrapping. A stamp of 1000000000 that arrives at 1002500000
        // gives 2.5 ms.
        if (stamp != last_stamp_ && arrived >= stamp) {
            totals_.latencies_ms.push_back(static_cast<double>(arrived - stamp) / 1e6);
        }
        last_stamp_ = stamp;
    }

    websocket::stream<tcp::socket> ws_;
    beast::flat_buffer buffer_;
    Totals& totals_;
    std::uint64_t last_stamp_ = 0;
};

double percentile(std::vector<double>& v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    // Rounds down to an existing sample: with 200 samples and p = 0.99, 0.99 * 199 = 197.01 picks
    // index 197.
    const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1));
    return v[i];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fputs("usage: companion_bench_clients PORT CLIENTS WARMUP_SECONDS SECONDS\n", stderr);
        return 2;
    }
    const auto port = static_cast<std::uint16_t>(std::atoi(argv[1]));
    const int clients = std::atoi(argv[2]);
    const int warmup = std::atoi(argv[3]);
    const int seconds = std::atoi(argv[4]);

    net::io_context ioc;
    Totals totals;
    std::vector<std::shared_ptr<Client>> all;
    for (int i = 0; i < clients; ++i) {
        all.push_back(std::make_shared<Client>(ioc, totals));
        all.back()->start(port);
    }
    ioc.run_for(std::chrono::seconds(warmup));
    totals.measuring = true;
    // If the warm-up ran out of work, the context is stopped and would return at once from another
    // run until restarted.
    ioc.restart();
    ioc.run_for(std::chrono::seconds(seconds));

    const double rate = static_cast<double>(totals.ride_states) / clients / seconds;
    const auto samples = totals.latencies_ms.size();
    const double p50 = percentile(totals.latencies_ms, 0.50);
    const double p99 = percentile(totals.latencies_ms, 0.99);
    // The last element is the largest only because `percentile` has sorted the vector in place.
    const double max = totals.latencies_ms.empty() ? 0 : totals.latencies_ms.back();
    std::printf(
        "clients=%d failed=%zu ride_state_per_client_per_s=%.2f latency_samples=%zu "
        "p50_ms=%.1f p99_ms=%.1f max_ms=%.1f\n",
        clients, totals.failed, rate, samples, p50, p99, max);
    return totals.failed == 0 ? 0 : 1;
}
