/*
 * Brings a smart trainer under control and keeps listening to it. Connecting runs in a fixed
 * order: link, services, subscriptions, control request, optional start, and last the detached
 * notification task. That task owns the merged readings and the refusal state for this one
 * connection, and feeds each notification to the control-lost check, the refusal check and the
 * metrics merge in turn. Later commands reach the trainer through the same control-point writes
 * that connecting uses.
 */
#include "devices/trainer_link.hpp"

#include "core/logging.hpp"
#include "devices/control_refusals.hpp"
#include "devices/parsers/control_point.hpp"
#include "devices/parsers/gatt_ids.hpp"
#include "devices/peripheral_lookup.hpp"
#include "devices/trainer_intent.hpp"
#include "devices/trainer_metrics.hpp"

#include <array>

namespace pelmora::devices {

using central::Failure;
using central::Uuid;

namespace {
constexpr std::string_view kTarget = "pelmora::devices::trainer_link";

// In this order; each is optional.
constexpr std::array<std::uint16_t, 5> kTrainerSubscriptions = {
    gatt::kIndoorBikeData, gatt::kFitnessMachineStatus, gatt::kFitnessMachineControlPoint,
    gatt::kCyclingPowerMeasurement, gatt::kCscMeasurement};
}  // namespace

Task<central::Done> write_control_point(central::Peripheral& peripheral,
                                        std::vector<std::uint8_t> bytes) {
    // Looked up anew for each write, so no characteristic handle is kept between calls and a
    // missing control point comes back as an ordinary failure.
    auto control_point =
        find_characteristic(peripheral, Uuid::from_u16(gatt::kFitnessMachineControlPoint));
    if (!control_point) co_return Failure{control_point.error()};
    co_return co_await peripheral.write(*control_point, std::move(bytes));
}

Task<central::Done> write_control_points(central::Peripheral& peripheral,
                                         std::vector<std::vector<std::uint8_t>> messages) {
    for (auto& message : messages) {
        // Stops at the first failure, as later messages build on earlier ones: a target means
        // little if the control request did not get through. Messages already written are not
        // undone.
        if (auto r = co_await write_control_point(peripheral, std::move(message)); !r) co_return r;
    }
    co_return central::done();
}

Task<central::Result<central::PeripheralPtr>> connect_trainer(central::Adapter& adapter,
                                                              const std::string& id,
                                                              EventSender events,
                                                              TrainerSetup setup) {
    auto found = co_await find_peripheral(adapter, id);
    if (!found) co_return Failure{found.error()};
    central::PeripheralPtr peripheral = *found;

    if (auto r = co_await peripheral->connect(); !r) co_return Failure{r.error()};
    if (auto r = co_await peripheral->discover_services(); !r) co_return Failure{r.error()};

    // Done before the first control-point write, so that the trainer's answers to the writes below
    // are already subscribed.
    for (std::uint16_t characteristic : kTrainerSubscriptions) {
        auto r = co_await subscribe_characteristic(*peripheral, Uuid::from_u16(characteristic));
        if (!r) co_return Failure{r.error()};
    }
    // Only a device we can control is a trainer: one without a control point is a power
    // meter or a sensor, and connects in that role.
    auto control_point =
        find_characteristic(*peripheral, Uuid::from_u16(gatt::kFitnessMachineControlPoint));
    if (!control_point) co_return Failure{control_point.error()};
    // Success means only that the write went through. Whether the trainer granted control is told
    // by a later indication, which this coroutine does not wait for.
    if (auto r = co_await write_control_point(*peripheral, encode_request_control()); !r) {
        co_return Failure{r.error()};
    }
    if (setup.start) {
        if (auto r = co_await write_control_point(*peripheral, encode_start_or_resume()); !r) {
            co_return Failure{r.error()};
        }
    }
    // Started last, so a failure in any step above leaves no task behind. The pointer is copied
    // for the task because it is also returned.
    asio::co_spawn(co_await asio::this_coro::executor,
                   listen_trainer_notifications(peripheral, std::move(events),
                                                std::move(setup.on_control_lost)),
                   asio::detached);
    co_return peripheral;
}

Task<TrainerCapabilities> read_trainer_capabilities(central::Peripheral& peripheral) {
    TrainerCapabilities out;
    out.controllable =
        find_characteristic(peripheral, Uuid::from_u16(gatt::kFitnessMachineControlPoint)).ok();
    // Turns a missing characteristic and a failed read alike into empty bytes, so one unreadable
    // range does not stop the other from being read. Only the failed read is logged. The lambda
    // captures by reference, which holds because each call is awaited before this function goes
    // on.
    const auto read = [&](std::uint16_t assigned) -> Task<std::vector<std::uint8_t>> {
        auto characteristic = find_characteristic(peripheral, Uuid::from_u16(assigned));
        if (!characteristic) co_return std::vector<std::uint8_t>{};
        auto value = co_await peripheral.read(*characteristic);
        if (!value) {
            logging::info(kTarget, "Reading {:04X} failed: {}", assigned, value.error());
            co_return std::vector<std::uint8_t>{};
        }
        co_return std::move(*value);
    };
    out.power = parse_supported_power_range(co_await read(gatt::kSupportedPowerRange));
    out.inclination =
        parse_supported_inclination_range(co_await read(gatt::kSupportedInclinationRange));
    co_return out;
}

Task<void> listen_trainer_notifications(central::PeripheralPtr peripheral, EventSender events,
                                        ControlLostHandler on_control_lost) {
    auto stream = co_await peripheral->notifications();
    if (!stream) {
        events.send(event::Error{"Trainer notification stream failed"});
        co_return;
    }
    // Local to the task, so a reconnected trainer starts from fresh readings and not from the old
    // link's values or crank count.
    TrainerReadings readings;
    ControlRefusals refusals;
    while (auto notification = co_await (*stream)->pop()) {
        // The handler may be empty, and calling an empty std::function throws. It runs before the
        // next notification is taken, and the same notification still goes through the two checks
        // below.
        if (on_control_lost && reports_control_lost(*notification)) on_control_lost();
        if (auto refused = refusals.note(*notification)) {
            logging::warn(kTarget, "{}", *refused);
            events.send(event::Error{*refused});
        }
        if (auto data = merge_trainer_notification(readings, *notification)) events.send(*data);
    }
}

}  // namespace pelmora::devices
