/*
 * Simulates a Bluetooth radio whose clock moves in fixed 250 ms ticks. Elapsed time given to
 * advance is banked, and each whole tick moves the clock, applies outage edges, steps the trainer
 * and then the sensors and heart-rate model that read it, notifies the devices and finally wakes
 * the coroutines in wait_for. Discoveries and lost links go out through emit to the subscribed
 * streams. The world shares ownership of its devices but holds streams and timers weakly, so those
 * end with their users.
 */
#include "devices/central/sim/sim_world.hpp"

#include "devices/parsers/gatt_ids.hpp"

#include <algorithm>
#include <cmath>

namespace pelmora::devices::central::sim {

namespace {

constexpr std::chrono::milliseconds kTick{250};        // Indoor Bike Data rate: 4 Hz
constexpr std::uint64_t kTicksPerHeartBeatReport = 4;  // Heart Rate Measurement: 1 Hz

Uuid u(std::uint16_t assigned) {
    return Uuid::from_u16(assigned);
}

}  // namespace

// The meter's generator gets seed + 1, so its noise does not repeat the trainer's sequence, while
// one seed still reproduces both.
SimWorld::SimWorld(asio::any_io_executor executor, std::uint32_t seed, bool with_default_devices)
    : executor_(std::move(executor)), trainer_(seed), meter_noise_(seed + 1) {
    if (with_default_devices) add_default_devices();
}

void SimWorld::add_default_devices() {
    using namespace gatt;
    const Uuid ftms = u(kFitnessMachineService), cps = u(kCyclingPowerService);
    auto trainer = add_device({kSimTrainerId,
                               kSimTrainerName,
                               {ftms, cps},
                               {{u(kIndoorBikeData), ftms},
                                {u(kFitnessMachineStatus), ftms},
                                {u(kFitnessMachineControlPoint), ftms},
                                {u(kSupportedPowerRange), ftms},
                                {u(kSupportedInclinationRange), ftms},
                                {u(kCyclingPowerMeasurement), cps}}});
    trainer->read_values[u(kSupportedPowerRange)] = SimTrainerModel::supported_power_range();
    trainer->read_values[u(kSupportedInclinationRange)] =
        SimTrainerModel::supported_inclination_range();
    // Only the trainer is captured, never the world: the device lives inside the world.
    SimDevice* trainer_device = trainer.get();
    // The raw pointer avoids a cycle: a shared_ptr captured in the device's own on_write would
    // keep the device alive for good.
    trainer->on_write = [this, trainer_device](const Uuid& uuid, Bytes bytes) {
        if (uuid != u(kFitnessMachineControlPoint)) return;
        trainer_device->notify(uuid, trainer_.control_point(bytes));
    };
    const Uuid hrs = u(kHeartRateService);
    add_device({kSimHeartRateId, kSimHeartRateName, {hrs}, {{u(kHeartRateMeasurement), hrs}}});
}

void SimWorld::add_sensor_devices() {
    using namespace gatt;
    const Uuid cps = u(kCyclingPowerService);
    add_device({kSimPowerMeterId, kSimPowerMeterName, {cps}, {{u(kCyclingPowerMeasurement), cps}}});
    const Uuid csc = u(kCyclingSpeedCadenceService);
    add_device({kSimCadenceId, kSimCadenceName, {csc}, {{u(kCscMeasurement), csc}}});
}

std::shared_ptr<SimDevice> SimWorld::add_device(SimDeviceInfo info) {
    auto device = std::make_shared<SimDevice>(std::move(info));
    devices_.push_back(device);
    return device;
}

// Returns null for an unknown id; callers rely on that to skip devices this world was built
// without.
std::shared_ptr<SimDevice> SimWorld::device(const std::string& id) const {
    for (const auto& d : devices_) {
        if (d->info().id == id) return d;
    }
    return nullptr;
}

// Walks devices_ rather than known_, so the result is in the order the devices were added, not the
// order they were discovered.
std::vector<std::shared_ptr<SimDevice>> SimWorld::known_devices() const {
    std::vector<std::shared_ptr<SimDevice>> out;
    for (const auto& d : devices_) {
        if (std::find(known_.begin(), known_.end(), d->info().id) != known_.end()) out.push_back(d);
    }
    return out;
}

// Matching devices are announced before this returns, so a caller must subscribe to events first
// to hear of them. An empty service list matches every device in range. With a scan error set,
// scanning_ keeps its value.
Done SimWorld::start_scan(const std::vector<Uuid>& services) {
    if (faults.scan_error) return Failure{*faults.scan_error};
    scanning_ = true;
    for (const auto& d : devices_) {
        const auto& advertised = d->info().advertised;
        const bool wanted =
            !d->out_of_range &&
            (services.empty() ||
             std::any_of(advertised.begin(), advertised.end(), [&](const Uuid& s) {
                 return std::find(services.begin(), services.end(), s) != services.end();
             }));
        if (wanted) announce(d->info().id);
    }
    return done();
}

Done SimWorld::stop_scan() {
    scanning_ = false;
    return done();
}

Stream<CentralEvent> SimWorld::subscribe_events() {
    auto stream = AsyncQueue<CentralEvent>::create(executor_);
    // Only a weak reference stays here: the subscriber's handle keeps the stream alive, and emit
    // removes the entry after it is gone.
    event_streams_.push_back(stream);
    return stream;
}

void SimWorld::emit(CentralEvent event) {
    std::erase_if(event_streams_, [](const auto& weak) { return weak.expired(); });
    for (auto& weak : event_streams_) {
        if (auto stream = weak.lock()) stream->push(event);
    }
}

// The id enters known_ once, but the event goes out on each call, so a known device can be
// discovered again.
void SimWorld::announce(const std::string& id) {
    if (std::find(known_.begin(), known_.end(), id) == known_.end()) known_.push_back(id);
    emit({CentralEvent::Type::DeviceDiscovered, id});
}

// The link and the trainer's control end before the event is emitted, so whoever reacts to it
// finds the final state. An unknown or unconnected device yields no event, which keeps it to one
// per lost link.
void SimWorld::drop_link(const std::string& id) {
    auto d = device(id);
    if (!d || !d->connected()) return;
    d->end_link();
    // Control belongs to a connection: a trainer that lost its link forgets it and its target.
    if (id == kSimTrainerId) trainer_.link_lost();
    emit({CentralEvent::Type::DeviceDisconnected, id});
}

void SimWorld::forget(const std::string& id) {
    drop_link(id);
    std::erase(known_, id);
}

void SimWorld::schedule_outage(const std::string& id, std::chrono::milliseconds from,
                               std::chrono::milliseconds length) {
    outages_.push_back({id, from, from + length});
    // Applied at once, so an outage whose start has already been reached begins now instead of at
    // the next tick.
    apply_outages();
}

// The link stays up: only the model's control and target are cleared, and the status message tells
// the client.
void SimWorld::take_trainer_control() {
    trainer_.link_lost();
    if (auto trainer = device(kSimTrainerId)) {
        trainer->notify(u(gatt::kFitnessMachineStatus), {0xFF});
    }
}

void SimWorld::apply_outages() {
    // Only the edges of an outage touch the device, so that a test's own setting holds.
    for (auto& o : outages_) {
        auto d = device(o.id);
        if (!d) continue;
        if (!o.begun && now_ >= o.from) {
            o.begun = true;
            // Set before the link drops, so a reconnect prompted by the disconnect event already
            // finds the device out of range.
            d->out_of_range = true;
            drop_link(o.id);
        }
        // A separate test, not an else: an outage that lies wholly in the past gets both edges in
        // one call. Edges fall on ticks, so one due at 1100 ms takes effect at 1250 ms.
        if (o.begun && !o.over && now_ >= o.until) {
            o.over = true;
            d->out_of_range = false;
            // Back in reach, it advertises again.
            if (scanning_) announce(o.id);
        }
    }
}

// Compares now_ with a fixed end instead of counting wake-ups, because one advance may run several
// ticks before this coroutine resumes. Waiting 300 ms from time 0 ends at the 500 ms tick; a span
// of zero or less returns without suspending.
Task<void> SimWorld::wait_for(std::chrono::milliseconds span) {
    const auto until = now_ + span;
    auto timer =
        std::make_shared<asio::steady_timer>(executor_, asio::steady_timer::time_point::max());
    waits_.push_back(timer);
    while (now_ < until) {
        // Never expires on its own: each tick cancels it to have the time looked at again.
        timer->expires_at(asio::steady_timer::time_point::max());
        // Cancelling is the normal wake-up here; redirect_error puts its error code in this
        // variable, where co_await would otherwise throw.
        boost::system::error_code ignored;
        co_await timer->async_wait(asio::redirect_error(asio::use_awaitable, ignored));
    }
}

// Time short of a tick is carried over: from nothing pending, 600 ms runs two ticks and keeps 100
// ms, and a further 150 ms completes the third. Waiters are woken last, so they see the tick's
// finished state.
void SimWorld::advance(std::chrono::milliseconds elapsed) {
    pending_ += elapsed;
    while (pending_ >= kTick) {
        pending_ -= kTick;
        now_ += kTick;
        apply_outages();
        tick();
        std::erase_if(waits_, [](const auto& weak) { return weak.expired(); });
        for (auto& weak : waits_) {
            if (auto timer = weak.lock()) timer->cancel();
        }
    }
}

void SimWorld::tick() {
    const double seconds = std::chrono::duration<double>(kTick).count();
    // The cadence must be set before the step that uses it, and the trainer must step before the
    // sensors and the heart rate, which read its new values.
    trainer_.set_rider_cadence(rider_.faded_cadence(now_));
    trainer_.step(seconds);
    tick_sensors(seconds);
    heart_rate_.step(seconds, trainer_.power_w());
    ++ticks_;
    if (auto trainer = device(kSimTrainerId)) {
        trainer->notify(u(gatt::kIndoorBikeData), trainer_.indoor_bike_data());
    }
    if (ticks_ % kTicksPerHeartBeatReport == 0) {
        if (auto strap = device(kSimHeartRateId)) {
            strap->notify(u(gatt::kHeartRateMeasurement), heart_rate_.measurement());
        }
    }
}

void SimWorld::tick_sensors(double seconds) {
    const double cadence = trainer_.cadence_rpm();
    meter_crank_.step(seconds, cadence);
    sensor_crank_.step(seconds, cadence);
    const double smooth = trainer_.smooth_power_w();
    // Below 1 W the meter reads exactly 0, so noise alone never shows as power. At 200 W it reads
    // 190 W give or take 3; the floor at 0 keeps the unsigned conversion below valid.
    meter_power_w_ =
        smooth >= 1.0
            ? std::max(0.0, smooth * kSimDrivetrainEfficiency +
                                std::uniform_real_distribution<double>(-3.0, 3.0)(meter_noise_))
            : 0.0;
    const CrankSample meter = meter_crank_.sample();
    const auto power = static_cast<std::uint16_t>(std::lround(meter_power_w_));
    // Flags: crank revolution data present; then power, revolutions, last crank event.
    std::vector<std::uint8_t> measurement = {0x20, 0x00};
    // Each value goes out low byte first: 190 W becomes BE 00.
    for (std::uint16_t v : {power, meter.revolutions, meter.event_time}) {
        measurement.push_back(static_cast<std::uint8_t>(v & 0xFF));
        measurement.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    if (auto meter_device = device(kSimPowerMeterId)) {
        meter_device->notify(u(gatt::kCyclingPowerMeasurement), std::move(measurement));
    }
    const CrankSample crank = sensor_crank_.sample();
    // One flags byte, unlike the power measurement's two: crank data is present and wheel data is
    // not, so revolutions and event time follow directly.
    std::vector<std::uint8_t> csc = {0x02};
    for (std::uint16_t v : {crank.revolutions, crank.event_time}) {
        csc.push_back(static_cast<std::uint8_t>(v & 0xFF));
        csc.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    if (auto sensor = device(kSimCadenceId))
        sensor->notify(u(gatt::kCscMeasurement), std::move(csc));
}

}  // namespace pelmora::devices::central::sim
