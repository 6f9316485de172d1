// Latency from sending SetTargetPower on the command channel to the control-point write
// reaching the simulated trainer, with the device manager on its own thread as in the
// application: quiet, and under a flood of discovery events. Prints median and 99th
// percentile.
#include "devices/ble_manager.hpp"
#include "devices/central/sim/sim_central.hpp"

#include <boost/asio/executor_work_guard.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using namespace pelmora::devices;
using Clock = std::chrono::steady_clock;
namespace sim = central::sim;

// Announces `burst` devices every millisecond while `running` holds.
Task<void> flood(sim::SimWorld& world, int burst, const std::atomic<bool>& running) {
    asio::steady_timer timer(co_await asio::this_coro::executor);
    while (running) {
        for (int i = 0; i < burst; ++i) world.announce(sim::kSimHeartRateId);
        timer.expires_after(std::chrono::milliseconds(1));
        co_await timer.async_wait(asio::use_awaitable);
    }
}

struct Figures {
    double median_us;
    double p99_us;
    double max_us;
};

Figures measure(int flood_burst, int samples) {
    asio::io_context io(1);
    auto work = asio::make_work_guard(io);
    sim::SimOptions options;
    options.realtime = false;
    auto central = std::make_shared<sim::SimCentral>(io.get_executor(), options);
    auto trainer = central->world().device(sim::kSimTrainerId);

    std::atomic<std::int64_t> written_at{0};
    std::atomic<int> writes{0};
    trainer->on_write = [&](const central::Uuid&, Bytes) {
        written_at = Clock::now().time_since_epoch().count();
        ++writes;
    };

    auto [cmd_tx, cmd_rx] = pelmora::core::channel<BleCommand>();
    auto [event_tx, event_rx] = pelmora::core::channel<BleEvent>();
    asio::co_spawn(io, BleManager::run(BleManager(std::move(cmd_rx), event_tx), central),
                   asio::detached);
    std::thread device_thread([&io] { io.run(); });

    auto wait_writes = [&](int count) {
        while (writes < count) {
            while (event_rx.try_recv()) {
            }
            std::this_thread::yield();
        }
    };
    cmd_tx.send(command::StartScan{});
    cmd_tx.send(command::Connect{pelmora::core::DeviceRole::Trainer, sim::kSimTrainerId});
    wait_writes(2);  // Request Control, Start or Resume

    std::atomic<bool> flooding{flood_burst > 0};
    if (flood_burst > 0) {
        asio::co_spawn(io, flood(central->world(), flood_burst, flooding), asio::detached);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let the flood build up
    }

    std::vector<double> latencies;
    for (int i = 0; i < samples; ++i) {
        const int before = writes;
        const auto sent = Clock::now();
        cmd_tx.send(command::SetTargetPower{static_cast<std::uint16_t>(100 + i % 200)});
        wait_writes(before + 1);
        const auto arrived = Clock::time_point(Clock::duration(written_at.load()));
        latencies.push_back(std::chrono::duration<double, std::micro>(arrived - sent).count());
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    flooding = false;
    work.reset();
    io.stop();
    device_thread.join();

    std::sort(latencies.begin(), latencies.end());
    return {latencies[latencies.size() / 2], latencies[latencies.size() * 99 / 100],
            latencies.back()};
}

}  // namespace

int main() {
    constexpr int kSamples = 2000;
    const Figures quiet = measure(0, kSamples);
    // A crowded room: about 1 000 advertisements a second. Saturated: about 50 000, more than
    // the device thread can handle, so it never idles.
    const Figures busy = measure(1, kSamples);
    const Figures flooded = measure(50, kSamples);
    std::printf("SetTargetPower -> control-point write (simulated trainer), %d samples each\n",
                kSamples);
    auto line = [](const char* what, const Figures& f) {
        std::printf("  %-24s median %8.1f us   p99 %8.1f us   max %8.1f us\n", what, f.median_us,
                    f.p99_us, f.max_us);
    };
    line("quiet:", quiet);
    line("1 000 discoveries/s:", busy);
    line("50 000 discoveries/s:", flooded);
    const bool ok = quiet.p99_us < 5000 && busy.p99_us < 5000 && flooded.p99_us < 5000;
    std::printf("  goal p99 < 5 ms: %s\n", ok ? "met" : "MISSED");
    return 0;
}
