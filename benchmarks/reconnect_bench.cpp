// Time from a dropped trainer's link being made again to its ERG target written, with the
// device manager on its own thread as in the application and the simulated trainer dropped
// 100 times. Prints median and 99th percentile.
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

}  // namespace

// Two threads work here. The device thread runs everything posted to io, including the trainer
// callbacks, while this thread sends commands, asks for drops and waits. They meet only in the
// three atomics, the two channels and the work posted to io.
int main() {
    constexpr int kDrops = 100;
    asio::io_context io(1);
    // Without the guard, io.run() would return as soon as no work was pending.
    auto work = asio::make_work_guard(io);
    sim::SimOptions options;
    options.realtime = false;
    auto central = std::make_shared<sim::SimCentral>(io.get_executor(), options);
    auto trainer = central->world().device(sim::kSimTrainerId);

    // Both times are kept as plain tick counts of the steady clock, so that they fit in atomics
    // and can be turned back into time points for the subtraction.
    std::atomic<std::int64_t> linked_at{0};
    std::atomic<std::int64_t> target_at{0};
    std::atomic<int> targets{0};
    trainer->on_connected = [&] { linked_at = Clock::now().time_since_epoch().count(); };
    // The simulated trainer's own write handler is kept and called first, so that it still answers
    // while the benchmark listens in.
    auto answer = trainer->on_write;
    trainer->on_write = [&, answer](const central::Uuid& uuid, Bytes bytes) {
        if (answer) answer(uuid, bytes);
        if (!bytes.empty() && bytes[0] == 0x05) {
            // The time is stored before the count goes up. A waiter that sees the new count
            // therefore also sees the time of that write.
            target_at = Clock::now().time_since_epoch().count();
            ++targets;
        }
    };

    auto [cmd_tx, cmd_rx] = pelmora::core::channel<BleCommand>();
    auto [event_tx, event_rx] = pelmora::core::channel<BleEvent>();
    asio::co_spawn(io, BleManager::run(BleManager(std::move(cmd_rx), event_tx), central),
                   asio::detached);
    std::thread device_thread([&io] { io.run(); });

    // Events are drained while waiting so that they don't pile up in the channel. The 50 us sleep
    // doesn't blur the figures, since both times are taken inside the callbacks.
    auto wait_targets = [&](int count) {
        while (targets < count) {
            while (event_rx.try_recv()) {
            }
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    };
    cmd_tx.send(command::StartScan{});
    cmd_tx.send(command::Connect{pelmora::core::DeviceRole::Trainer, sim::kSimTrainerId});
    cmd_tx.send(command::SetTargetPower{200});
    // The first target has to be written before the first drop, so that every measured round
    // starts from a linked trainer with a target set.
    wait_targets(1);

    std::vector<double> latencies;
    for (int i = 0; i < kDrops; ++i) {
        // The count is read before the drop is posted. Read afterwards, it could already include
        // the new write, and the wait would be for one too many.
        const int before = targets;
        // Posted rather than called, so that the link is dropped on the thread that runs io.
        asio::post(io, [&] { central->world().drop_link(sim::kSimTrainerId); });
        wait_targets(before + 1);
        const auto up = Clock::time_point(Clock::duration(linked_at.load()));
        const auto written = Clock::time_point(Clock::duration(target_at.load()));
        latencies.push_back(std::chrono::duration<double, std::micro>(written - up).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    work.reset();
    // Releasing the guard is not enough while the manager still waits for commands, so io is
    // stopped as well. The join comes before the locals that the callbacks refer to go away.
    io.stop();
    device_thread.join();

    std::sort(latencies.begin(), latencies.end());
    // With 100 sorted values the median is index 50 and the 99th percentile index 99, which is
    // then also the largest value.
    const double median = latencies[latencies.size() / 2];
    const double p99 = latencies[latencies.size() * 99 / 100];
    std::printf("Trainer link back up -> ERG target written (simulated trainer), %d drops\n",
                kDrops);
    std::printf("  median %8.1f us   p99 %8.1f us   max %8.1f us\n", median, p99, latencies.back());
    std::printf("  goal p99 < 1 s: %s\n", p99 < 1e6 ? "met" : "MISSED");
    return 0;
}
