// Dropped links on the simulated central, on simulated time: the reconnect schedule, the
// trainer brought back to what the ride asks, the rider's own Disconnect, and a hanging
// connection attempt that must not hold up the other device.
#include "support/devices/sim_harness.hpp"

#include "devices/parsers/gatt_ids.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace pelmora::devices {
namespace {

using namespace std::chrono_literals;
using central::sim::kSimHeartRateId;
using central::sim::kSimTrainerId;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::SimHarness;
using testing::writes_from;

using Payload = std::vector<std::uint8_t>;
using Ms = std::chrono::milliseconds;

// The described state changes of one role only ("TrainerStatus(…)", "TrainerConnected(…)").
std::vector<std::string> of_role(const std::vector<std::string>& events, const std::string& role) {
    std::vector<std::string> out;
    std::copy_if(events.begin(), events.end(), std::back_inserter(out), [&](const std::string& e) {
        return e.starts_with(role + "Status") || e.starts_with(role + "Connected");
    });
    return out;
}

// Connects both simulated devices and takes the events that gave.
void connect_both(SimHarness& h) {
    h.connect_sim_trainer();
    h.connect_sim_heart_rate();
}

TEST(Reconnect, ATrainerDroppedFourSecondsInAnErgBlockHoldsItsTargetAgain) {
    SimHarness h;
    connect_both(h);
    h.send(command::RequestControl{});
    h.send(command::StartOrResume{});
    h.send(command::SetTargetPower{200});
    h.advance(10s);
    ASSERT_EQ(h.world().trainer().target_w(), 200);
    auto& trainer = *h.world().device(kSimTrainerId);

    const Ms drop_at = h.world().now() + 1s;
    h.world().schedule_outage(kSimTrainerId, drop_at, 4s);
    h.advance(1s);
    EXPECT_THAT(of_role(h.described(), "Trainer"),
                ElementsAre("TrainerStatus(Disconnected)", "TrainerStatus(Connecting)"));
    EXPECT_FALSE(h.world().trainer().target_w().has_value());  // the trainer forgot it
    const std::size_t writes_before = trainer.writes().size();

    // Tried at once, then 1 s and 2 s after each failure; the fourth try, 5 s after the
    // third (8 s after the drop), finds it back.
    h.advance(8s);
    const auto events = h.described();
    EXPECT_THAT(of_role(events, "Trainer"),
                ElementsAre("TrainerStatus(Connected)",
                            "TrainerConnected(5E:1A:00:00:00:01, Torvel Sim Trainer)"));
    std::vector<Ms> tries;
    for (Ms t : trainer.connect_calls)
        if (t >= drop_at) tries.push_back(t - drop_at);
    EXPECT_THAT(tries, ElementsAre(0ms, 1000ms, 3000ms, 8000ms));
    // Control, start, and the block's 200 W, in that order.
    EXPECT_THAT(writes_from(trainer, writes_before),
                ElementsAre(Payload{0x00}, Payload{0x07}, Payload{0x05, 0xC8, 0x00}));
    EXPECT_EQ(h.world().trainer().target_w(), 200);
    // The strap was never touched.
    EXPECT_THAT(of_role(events, "HeartRate"), IsEmpty());
}

TEST(Reconnect, APausedRideGetsControlBackButNoStartOrTarget) {
    SimHarness h;
    h.connect_sim_trainer();
    h.send(command::SetTargetPower{180});
    h.send(command::Stop{});
    h.events();
    auto& trainer = *h.world().device(kSimTrainerId);
    const std::size_t writes_before = trainer.writes().size();
    h.world().drop_link(kSimTrainerId);
    EXPECT_THAT(h.described(),
                ElementsAre("TrainerStatus(Disconnected)", "TrainerStatus(Connecting)",
                            "TrainerStatus(Connected)",
                            "TrainerConnected(5E:1A:00:00:00:01, Torvel Sim Trainer)"));
    EXPECT_THAT(writes_from(trainer, writes_before), ElementsAre(Payload{0x00}));

    // Resuming writes what the ride asks again, as it always does.
    h.send(command::StartOrResume{});
    h.send(command::SetTargetPower{180});
    h.settle();
    EXPECT_THAT(writes_from(trainer, writes_before),
                ElementsAre(Payload{0x00}, Payload{0x07}, Payload{0x05, 0xB4, 0x00}));
}

TEST(Reconnect, AStrapThatNeverComesBackIsTriedOnTheScheduleAndHoldsNothingUp) {
    SimHarness h;
    connect_both(h);
    auto& strap = *h.world().device(kSimHeartRateId);
    auto& trainer = *h.world().device(kSimTrainerId);
    const Ms drop_at = h.world().now() + 250ms;
    h.world().schedule_outage(kSimHeartRateId, drop_at, std::chrono::hours(1));

    std::vector<std::string> events;
    for (int s = 0; s < 60; ++s) {
        // A new target every second: each goes out at once.
        const auto watts = static_cast<std::uint16_t>(150 + s);
        h.send(command::SetTargetPower{watts});
        h.settle();
        ASSERT_EQ(trainer.writes().back().bytes,
                  (Payload{0x05, static_cast<std::uint8_t>(watts), 0}))
            << "second " << s;
        h.advance(1s);
        for (auto& e : h.described()) events.push_back(std::move(e));
    }
    std::vector<Ms> tries;
    for (Ms t : strap.connect_calls)
        if (t >= drop_at) tries.push_back(t - drop_at);
    EXPECT_THAT(tries, ElementsAre(0ms, 1000ms, 3000ms, 8000ms, 18000ms, 28000ms, 38000ms, 48000ms,
                                   58000ms));
    // Connecting all along: no error for each failed try, no flicker.
    EXPECT_THAT(of_role(events, "HeartRate"),
                ElementsAre("HeartRateStatus(Disconnected)", "HeartRateStatus(Connecting)"));
    EXPECT_THAT(events, ::testing::Not(::testing::Contains(::testing::StartsWith("Error"))));
}

TEST(Reconnect, TheRidersDisconnectIsNotUndone) {
    struct Case {
        const char* what;
        bool drop_first;  // the rider disconnects while the reconnect is under way
    };
    for (const Case& c : {Case{"connected", false}, Case{"reconnecting", true}}) {
        SCOPED_TRACE(c.what);
        SimHarness h;
        h.connect_sim_trainer();
        auto& trainer = *h.world().device(kSimTrainerId);
        if (c.drop_first) {
            h.world().schedule_outage(kSimTrainerId, h.world().now() + 250ms, 2s);
            h.advance(1500ms);
            h.events();
        }
        const std::size_t tries_before = trainer.connect_calls.size();
        h.send(command::Disconnect{core::DeviceRole::Trainer});
        EXPECT_THAT(h.described(), ElementsAre("TrainerStatus(Disconnected)"));
        h.advance(60s);
        EXPECT_THAT(h.described(), IsEmpty());
        EXPECT_EQ(trainer.connect_calls.size(), tries_before);
        EXPECT_FALSE(trainer.connected());
    }
}

TEST(Reconnect, ADisconnectRightBehindAConnectLeavesTheRoleDisconnected) {
    SimHarness h;
    h.send(command::StartScan{});
    h.events();
    h.send(command::Connect{core::DeviceRole::Trainer, kSimTrainerId});
    h.send(command::Disconnect{core::DeviceRole::Trainer});
    h.advance(30s);
    EXPECT_EQ(of_role(h.described(), "Trainer").back(), "TrainerStatus(Disconnected)");
    EXPECT_FALSE(h.world().device(kSimTrainerId)->connected());
}

TEST(Reconnect, AHangingStrapConnectHoldsUpNoTrainerCommand) {
    struct Case {
        const char* what;
        bool reconnect;  // the strap's link dropped; otherwise the rider connects it
    };
    for (const Case& c : {Case{"reconnect", true}, Case{"rider's connect", false}}) {
        SCOPED_TRACE(c.what);
        SimHarness h;
        h.connect_sim_trainer();
        auto& strap = *h.world().device(kSimHeartRateId);
        strap.faults.connect_delay = 30s;
        if (c.reconnect) {
            strap.faults.connect_delay.reset();
            h.connect_sim_heart_rate();
            strap.faults.connect_delay = 30s;
            h.world().drop_link(kSimHeartRateId);
        } else {
            h.send(command::Connect{core::DeviceRole::HeartRate, kSimHeartRateId});
        }
        h.advance(1s);
        ASSERT_FALSE(strap.connect_calls.empty());
        ASSERT_FALSE(strap.connected());  // still waiting for its answer
        h.events();

        auto& trainer = *h.world().device(kSimTrainerId);
        const Ms sent_at = h.world().now();
        h.send(command::SetTargetPower{230});
        h.settle();
        // Written with no simulated time passing at all.
        EXPECT_EQ(h.world().now(), sent_at);
        EXPECT_EQ(trainer.writes().back().bytes, (Payload{0x05, 0xE6, 0x00}));
        EXPECT_EQ(h.world().trainer().target_w(), 230);

        // The strap's answer comes in its own time.
        h.advance(30s);
        EXPECT_TRUE(strap.connected());
        EXPECT_THAT(of_role(h.described(), "HeartRate"),
                    ElementsAre("HeartRateStatus(Connected)",
                                "HeartRateConnected(5E:1A:00:00:00:02, Torvel Sim HR)"));
    }
}

TEST(TrainerControl, LostControlIsAskedForAgainWithTheTarget) {
    SimHarness h;
    h.connect_sim_trainer();
    h.send(command::SetTargetPower{210});
    h.settle();
    auto& trainer = *h.world().device(kSimTrainerId);

    // Fitness Machine Status "Control permission lost".
    std::size_t before = trainer.writes().size();
    h.world().take_trainer_control();
    h.settle();
    EXPECT_THAT(writes_from(trainer, before),
                ElementsAre(Payload{0x00}, Payload{0x07}, Payload{0x05, 0xD2, 0x00}));
    EXPECT_EQ(h.world().trainer().target_w(), 210);

    // Control gone without a word: the next target is answered "Control Not Permitted".
    h.advance(2s);
    h.world().trainer().link_lost();
    before = trainer.writes().size();
    h.send(command::SetTargetPower{220});
    h.settle();
    EXPECT_THAT(writes_from(trainer, before),
                ElementsAre(Payload{0x05, 0xDC, 0x00}, Payload{0x00}, Payload{0x07},
                            Payload{0x05, 0xDC, 0x00}));
    EXPECT_EQ(h.world().trainer().target_w(), 220);
    EXPECT_THAT(h.described(), ::testing::Not(::testing::Contains(::testing::StartsWith("Error"))));
}

TEST(TrainerControl, ATrainerThatRefusesEverythingIsAskedAtMostOnceASecond) {
    SimHarness h;
    h.connect_sim_trainer();
    auto& trainer = *h.world().device(kSimTrainerId);
    trainer.on_write = [&trainer](const central::Uuid& uuid, std::span<const std::uint8_t> bytes) {
        trainer.notify(uuid, {0x80, bytes[0], 0x05});
    };
    h.send(command::SetTargetPower{200});
    h.advance(5s);
    const auto requests = std::count_if(trainer.writes().begin(), trainer.writes().end(),
                                        [](const auto& w) { return w.bytes == Payload{0x00}; });
    // The connect's own request, one at once, then one per second.
    EXPECT_GE(requests, 6);
    EXPECT_LE(requests, 7);
}

TEST(TrainerControl, TheRangesAreReadAtConnectAndTheGradeIsClampedAndHeldAcrossADrop) {
    SimHarness h;
    h.send(command::StartScan{});
    h.send(command::Connect{core::DeviceRole::Trainer, kSimTrainerId});
    // The simulated trainer holds 0…1500 W and −10…+15 %.
    EXPECT_EQ(
        testing::connected_capabilities(h.events()),
        (TrainerCapabilities{true, PowerRange{0, 1500, 1}, InclinationRange{-1000, 1500, 50}}));
    h.send(command::StartOrResume{});
    h.send(command::SetGrade{2000});  // 20 %: beyond what it reports
    h.settle();
    auto& trainer = *h.world().device(kSimTrainerId);
    EXPECT_EQ(trainer.writes().back().bytes, (Payload{0x11, 0x00, 0x00, 0xDC, 0x05, 40, 51}));
    EXPECT_EQ(h.world().trainer().grade_percent(), 15.0);

    h.send(command::SetGrade{-250});
    h.advance(2s);
    EXPECT_EQ(h.world().trainer().grade_percent(), -2.5);
    // The link drops and comes back: the grade is there again, not the flat road.
    h.world().schedule_outage(kSimTrainerId, h.world().now() + 250ms, 2s);
    h.advance(1s);
    EXPECT_FALSE(h.world().trainer().grade_percent().has_value());
    h.advance(10s);
    EXPECT_TRUE(trainer.connected());
    EXPECT_EQ(h.world().trainer().grade_percent(), -2.5);
    EXPECT_EQ(trainer.writes().back().bytes, (Payload{0x11, 0x00, 0x00, 0x06, 0xFF, 40, 51}));
}

TEST(TrainerControl, ATargetTheTrainerRefusesIsReportedOnce) {
    SimHarness h;
    h.connect_sim_trainer();
    auto& trainer = *h.world().device(kSimTrainerId);
    // A trainer that takes control but answers every target "Invalid Parameter".
    trainer.on_write = [&trainer](const central::Uuid& uuid, std::span<const std::uint8_t> bytes) {
        trainer.notify(uuid,
                       {0x80, bytes[0], static_cast<std::uint8_t>(bytes[0] == 0x05 ? 0x03 : 0x01)});
    };
    for (std::uint16_t w = 200; w < 260; w += 10) {
        h.send(command::SetTargetPower{w});
        h.advance(1s);
    }
    const auto events = h.described();
    EXPECT_EQ(std::count(events.begin(), events.end(),
                         "Error(Trainer refused the target (Invalid Parameter))"),
              1);
}

}  // namespace
}  // namespace pelmora::devices
