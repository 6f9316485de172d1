/*
 * Checks the outage plan text, from parsing into device, start and length to the error for a bad
 * entry, then plays one outage on a manually advanced world.
 */
#include "devices/central/sim/sim_outages.hpp"

#include "devices/central/sim/sim_world.hpp"

#include <gtest/gtest.h>

namespace pelmora::devices::central::sim {
namespace {

using namespace std::chrono_literals;

TEST(SimOutages, ReadsTheRoleTheStartAndTheLength) {
    auto plan = parse_sim_outages("trainer@90+4,hr@300+30");
    ASSERT_TRUE(plan.ok()) << plan.error();
    EXPECT_EQ(*plan,
              (std::vector<SimOutagePlan>{{kSimTrainerId, 90s, 4s}, {kSimHeartRateId, 300s, 30s}}));
    auto empty = parse_sim_outages("");
    // Empty text is a valid plan with no outages, whereas the trailing comma refused below is an
    // error.
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty->empty());
}

TEST(SimOutages, RefusesWhatItCannotRead) {
    for (const char* text : {"trainer", "trainer@90", "bike@1+2", "trainer@-1+4", "trainer@1.5+4",
                             "trainer@90+4,", "hr@+4", "trainer@90+4x"}) {
        auto plan = parse_sim_outages(text);
        EXPECT_FALSE(plan.ok()) << text;
    }
    // The message quotes just the entry that failed, not the whole text.
    EXPECT_EQ(parse_sim_outages("trainer@1+2,hr").error(),
              "Bad simulated outage \"hr\" (expected trainer@<s>+<s> or hr@<s>+<s>)");
}

TEST(SimOutages, APlannedOutageDropsTheLinkAndRefusesConnectsUntilItEnds) {
    asio::io_context io;
    SimWorld world(io.get_executor(), 1, true);
    world.schedule_outage(kSimTrainerId, 1s, 2s);
    auto trainer = world.device(kSimTrainerId);
    ASSERT_TRUE(trainer->connect().ok());
    // Steps stop just short of each edge and then land on it: connected at 750 ms, dropped at 1000
    // ms, still refused at 2750 ms, reachable at 3000 ms (1 s + 2 s).
    world.advance(750ms);
    EXPECT_TRUE(trainer->connected());
    world.advance(250ms);
    EXPECT_FALSE(trainer->connected());
    EXPECT_EQ(trainer->connect().error(), "Device unreachable");
    world.advance(1750ms);
    EXPECT_FALSE(trainer->connect().ok());
    world.advance(250ms);
    EXPECT_TRUE(trainer->connect().ok());
}

}  // namespace
}  // namespace pelmora::devices::central::sim
