// A route ride through the whole chain (the application, the device manager and the simulated
// trainer): whatever made the trainer drop the road's grade (a pause, a lost link, something
// else taking control), it rides the grade × the difficulty again.
#include "support/ride_script.hpp"
#include "support/sim_ride.hpp"

#include <gtest/gtest.h>

namespace pelmora::testing {
namespace {

using devices::central::sim::kSimTrainerId;
using ResendBytes = std::vector<std::uint8_t>;

// 5 km due east along the equator climbing 250 m: 5 % all the way.
constexpr const char* kResendClimbGpx =
    R"(<gpx><trk><name>Long climb</name><trkseg><trkpt lat="0" lon="0"><ele>0</ele></trkpt>)"
    R"(<trkpt lat="0" lon="0.044966"><ele>250</ele></trkpt></trkseg></trk></gpx>)";

// 5 % × 60 % = 3 %: Set Indoor Bike Simulation Parameters with no wind, 300 hundredths (0x012C)
// and the rolling and wind resistance we always send.
bool is_three_per_cent(const ResendBytes& write) {
    return write.size() == 7 && write[0] == 0x11 && write[1] == 0 && write[2] == 0 &&
           write[3] == 0x2C && write[4] == 0x01;
}

std::vector<ResendBytes> writes_since(devices::central::sim::SimDevice& trainer, std::size_t from) {
    std::vector<ResendBytes> out;
    for (std::size_t i = from; i < trainer.writes().size(); ++i)
        out.push_back(trainer.writes()[i].bytes);
    return out;
}

void start_climb(AppHarness& h) {
    load_routes(h, {{"climb.gpx", kResendClimbGpx}});
    ASSERT_EQ(h.app->routes().routes.size(), 1u);
    h.app->set_route_difficulty(60);
    h.app->select_route(0);
    h.app->start_route_ride();
    ASSERT_TRUE(h.app->session_active());
}

TEST(RouteTrainer, TheGradeComesBackAfterAResumeAReconnectAndALostControl) {
    AppHarness h;
    SimRide ride(h);
    start_climb(h);
    if (HasFatalFailure()) return;
    ride.ride(20s);
    auto& trainer = *ride.world().device(kSimTrainerId);
    ASSERT_EQ(ride.world().trainer().grade_percent(), 3.0);

    // Paused from the ride screen the trainer is stopped and drops the grade; the resume
    // brings it back.
    h.app->toggle_pause();
    ride.ride(5s);
    EXPECT_EQ(ride.world().trainer().grade_percent(), std::nullopt);
    std::size_t before = trainer.writes().size();
    h.app->toggle_pause();
    ride.ride(2s);
    auto after = writes_since(trainer, before);
    ASSERT_GE(after.size(), 2u);
    EXPECT_EQ(after[0], ResendBytes{0x07});
    EXPECT_TRUE(is_three_per_cent(after[1]));
    EXPECT_EQ(ride.world().trainer().grade_percent(), 3.0);

    // The link drops for 4 s; the retry 8 s after the drop finds it and asks for control,
    // starts it and sends the grade.
    ride.ride(10s);
    before = trainer.writes().size();
    ride.world().schedule_outage(kSimTrainerId, ride.world().now(), 4s);
    ride.ride(10s);
    ASSERT_EQ(h.app->sensors().trainer_state(), devices::ConnectionState::Connected);
    after = writes_since(trainer, before);
    ASSERT_GE(after.size(), 3u);
    EXPECT_EQ(after[0], ResendBytes{0x00});
    EXPECT_EQ(after[1], ResendBytes{0x07});
    EXPECT_TRUE(is_three_per_cent(after[2]));
    EXPECT_EQ(ride.world().trainer().grade_percent(), 3.0);

    // Something else takes control (Fitness Machine Status 0xFF): asked back, with the grade.
    before = trainer.writes().size();
    ride.world().take_trainer_control();
    ride.ride(1s);
    after = writes_since(trainer, before);
    ASSERT_GE(after.size(), 3u);
    EXPECT_EQ(after[0], ResendBytes{0x00});
    EXPECT_EQ(after[1], ResendBytes{0x07});
    EXPECT_TRUE(is_three_per_cent(after[2]));
    EXPECT_EQ(ride.world().trainer().grade_percent(), 3.0);
    EXPECT_TRUE(h.app->session_active());
}

}  // namespace
}  // namespace pelmora::testing
