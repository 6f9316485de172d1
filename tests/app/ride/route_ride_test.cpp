// A route ride on its own: the trainer gets the road's grade (× the difficulty) when it moves,
// at most once a second and again after a resume; the rider's watts move them along through
// the speed model; a loop goes on into lap 2 and an open road ends the ride at its length.
#include "app/ride/ride_session.hpp"
#include "storage/fit/activity_file.hpp"
#include "support/fit_sdk.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>

namespace pelmora::app {
namespace {

using namespace std::chrono_literals;
using devices::BleCommand;
namespace cmd = devices::command;

// A road along the equator from (distance, elevation) pairs, with the file's own distances.
std::shared_ptr<const core::Course> road_course(const std::vector<std::pair<double, double>>& at) {
    std::vector<core::RawRoutePoint> raw;
    for (const auto& [d, e] : at) raw.push_back({0.0, d / 111194.92664, e, d});
    auto route = core::make_route("Road", raw);
    EXPECT_TRUE(route) << route.error();
    return core::make_course(std::move(route).value());
}

struct RouteHarness {
    explicit RouteHarness(std::shared_ptr<const core::Course> course, int difficulty = 100,
                          double mass = 83, std::vector<float> ghost = {})
        : session(RideStart{RouteRide{std::move(course), difficulty, mass, std::move(ghost)},
                            "Road", "ride-r", now, wall, core::to_local(wall), 200,
                            TrainerAbility{true, true, std::nullopt, std::nullopt}}) {
        note(session.opening_commands());
    }

    void note(const TrainerCommands& commands) {
        for (const auto& c : commands) {
            sent.push_back(c);
            if (const auto* g = std::get_if<cmd::SetGrade>(&c)) {
                grades.push_back({session.elapsed_secs(), ridden, g->hundredths});
            }
        }
    }

    // Frames of 250 ms until `done` says so (or an hour passes), the rider pushing `watts`.
    void ride_until(const std::function<bool()>& done, std::function<float()> watts) {
        for (int i = 0; i < 4 * 3600 && !done(); ++i) {
            now += 250ms;
            ridden += 250ms;
            Readings r;
            r.power_w = watts();
            r.cadence_rpm = 90;
            r.speed_kmh = 50;  // the trainer's wheel: not the route's speed
            r.trainer_distance_m = 5000.0f + static_cast<float>(i);
            r.trainer_live = true;
            r.trainer_cadence = true;
            note(session.tick(now, r));
        }
    }

    struct SentGrade {
        std::uint64_t second;
        std::chrono::milliseconds at;
        std::int16_t hundredths;
    };

    core::MonotonicClock::time_point now{std::chrono::hours(5)};
    core::WallClock::time_point wall{std::chrono::sys_days(std::chrono::year(2026) / 6 / 15)};
    std::chrono::milliseconds ridden{0};
    RideSession session;
    std::vector<BleCommand> sent;
    std::vector<SentGrade> grades;
};

// The same physics solved apart from the ride: dv/dt = (P/v − F(v)) / m with a fine RK4 step,
// from rest (the first millisecond at P·t = ½·m·v²), until `length` metres.
double seconds_to_ride(double length, double watts, double grade, double m) {
    const double beta = std::atan(grade);
    const auto accel = [&](double v) {
        const double f =
            m * 9.80665 * (0.004 * std::cos(beta) + std::sin(beta)) + 0.5 * 1.225 * 0.32 * v * v;
        return (watts / v - f) / m;
    };
    const double h = 0.001;
    double t = h, v = std::sqrt(2 * watts * h / m), x = 0;
    while (x < length) {
        const double k1 = accel(v), k2 = accel(v + h / 2 * k1), k3 = accel(v + h / 2 * k2),
                     k4 = accel(v + h * k3);
        x += h * v;
        v += h / 6 * (k1 + 2 * k2 + 2 * k3 + k4);
        t += h;
    }
    return t;
}

TEST(RouteRide, AFlatKilometreTakesWhatThePhysicsSays) {
    RouteHarness h(road_course({{0, 50}, {1000, 50}}));
    h.ride_until([&] { return h.session.complete(); }, [] { return 200.0f; });
    ASSERT_TRUE(h.session.complete());
    // From rest at 200 W and 83 kg: at least 1000 m / 9.518 m/s = 105.1 s at the steady
    // speed, and the same within a second as the physics integrated apart.
    const double expected = seconds_to_ride(1000, 200, 0.0, 83);
    EXPECT_GT(expected, 105.06);
    const double ridden = std::chrono::duration<double>(h.ridden).count();
    EXPECT_NEAR(ridden, expected, 1.0);
    // The distance is the road's, not the trainer wheel's 50 km/h or its running total.
    EXPECT_FLOAT_EQ(h.session.distance_m(), 1000.0f);
    EXPECT_NEAR(h.session.route_speed_mps(), 9.518, 0.01);
    const auto finished = h.session.finish(h.now, storage::RiderProfile{});
    ASSERT_TRUE(finished);
    EXPECT_NEAR(finished->record.distance_km, 1.0, 1e-6);
    ASSERT_FALSE(finished->track.samples.empty());
    EXPECT_NEAR(finished->track.samples.back().speed_mps, 9.518, 0.01);
}

TEST(RouteRide, TheTrainerGetsTheGradeTimesTheDifficultyAtMostOnceASecond) {
    struct Case {
        int difficulty;
        std::int16_t top;  // 5 % × the difficulty, in hundredths
    };
    for (const Case c : {Case{100, 500}, Case{50, 250}, Case{0, 0}}) {
        // 300 m flat, then 60 m up over 1200 m (5 %), then 100 m flat.
        RouteHarness h(road_course({{0, 0}, {300, 0}, {1500, 60}, {1600, 60}}), c.difficulty);
        ASSERT_FALSE(h.grades.empty());
        EXPECT_EQ(h.grades.front().hundredths, 0);
        h.ride_until([&] { return h.session.complete(); },
                     [&] { return 150.0f + 15.0f * h.session.grade_percent(); });
        ASSERT_TRUE(h.session.complete());
        std::int16_t highest = 0;
        for (std::size_t i = 1; i < h.grades.size(); ++i) {
            EXPECT_GE(h.grades[i].at - h.grades[i - 1].at, 1000ms) << c.difficulty << " #" << i;
            EXPECT_GE(std::abs(h.grades[i].hundredths - h.grades[i - 1].hundredths), 10);
            highest = std::max(highest, h.grades[i].hundredths);
        }
        EXPECT_EQ(highest, c.top) << c.difficulty;
        // The grade shown and recorded is the road's, whatever the difficulty.
        EXPECT_NEAR(h.session.grade_percent(), 0.0f, 1e-4);
        EXPECT_NEAR(h.session.elevation_m(), 60.0f, 1e-3);
    }
}

TEST(RouteRide, GradeKeysDoNothingAndAResumeSendsTheGradeAgain) {
    RouteHarness h(road_course({{0, 0}, {2000, 100}}));  // 5 % all the way
    EXPECT_EQ(h.sent, (std::vector<BleCommand>{cmd::RequestControl{}, cmd::StartOrResume{},
                                               cmd::SetGrade{500}}));
    h.sent.clear();
    h.ride_until([&] { return h.ridden >= 20s; }, [] { return 225.0f; });
    EXPECT_TRUE(h.sent.empty());
    EXPECT_TRUE(h.session.step_free_ride(3, true).empty());
    EXPECT_TRUE(h.session.set_free_ride_mode(FreeRideMode::Erg).empty());
    h.note(h.session.pause(h.now, ControlSource::RideScreen).commands);
    h.note(h.session.resume(h.now, ControlSource::RideScreen).commands);
    EXPECT_EQ(h.sent,
              (std::vector<BleCommand>{cmd::Stop{}, cmd::StartOrResume{}, cmd::SetGrade{500}}));
    // A new difficulty goes out at once.
    EXPECT_EQ(h.session.set_difficulty(40), (std::vector<BleCommand>{cmd::SetGrade{200}}));
    EXPECT_EQ(h.session.set_difficulty(140), (std::vector<BleCommand>{cmd::SetGrade{500}}));
    EXPECT_EQ(h.session.route_ride()->difficulty_pct, 100);
}

TEST(RouteRide, ALoopGoesOnIntoLapTwo) {
    // A square of 0.002° sides on the equator back to its start: 4 × 222.39 m.
    std::vector<core::RawRoutePoint> raw = {{0, 0, 10.0, {}},
                                            {0, 0.002, 10.0, {}},
                                            {0.002, 0.002, 10.0, {}},
                                            {0.002, 0, 10.0, {}},
                                            {0, 0, 10.0, {}}};
    auto route = core::make_route("Square", raw);
    ASSERT_TRUE(route);
    const auto course = core::make_course(std::move(route).value());
    ASSERT_TRUE(course->loop);
    RouteHarness h(course);
    h.ride_until([&] { return h.session.distance_m() > 1.2 * course->length_m(); },
                 [] { return 250.0f; });
    EXPECT_FALSE(h.session.complete());
    EXPECT_EQ(h.session.route_lap(), 2);
    EXPECT_NEAR(h.session.route_position_m(), h.session.distance_m() - course->length_m(), 1e-3);
}

// A square of 0.002° sides on the equator back to its start: 4 × 222.39 m.
std::shared_ptr<const core::Course> square_loop() {
    std::vector<core::RawRoutePoint> raw = {{0, 0, 10.0, {}},
                                            {0, 0.002, 10.0, {}},
                                            {0.002, 0.002, 10.0, {}},
                                            {0.002, 0, 10.0, {}},
                                            {0, 0, 10.0, {}}};
    auto route = core::make_route("Square", raw);
    EXPECT_TRUE(route);
    return core::make_course(std::move(route).value());
}

// Steady speed on the flat at this power for 83 kg, solved by halving apart from the ride:
// P = v·m·g·Crr + ½·ρ·CdA·v³.
double steady_flat_mps(double watts) {
    double lo = 0, hi = 40;
    for (int i = 0; i < 100; ++i) {
        const double v = (lo + hi) / 2;
        (v * 83 * 9.80665 * 0.004 + 0.5 * 1.225 * 0.32 * v * v * v < watts ? lo : hi) = v;
    }
    return lo;
}

TEST(RouteRide, EveryLapRacesTheGhostsFirstLap) {
    const auto course = square_loop();
    ASSERT_TRUE(course->loop);
    // A ghost at a steady 10 m/s: 10 s a split, 8 of them over the 889.6-m loop.
    const std::vector<float> ghost = {10, 20, 30, 40, 50, 60, 70, 80};
    RouteHarness h(course, 100, 83, ghost);
    // At rest on the line: level with the ghost.
    ASSERT_TRUE(h.session.route_ghost());
    EXPECT_NEAR(h.session.route_ghost()->gap_secs, 0, 1e-9);
    h.ride_until([&] { return h.session.route_lap() == 2 && h.session.route_position_m() >= 500; },
                 [] { return 200.0f; });
    ASSERT_EQ(h.session.route_lap(), 2);
    // Lap 2 is ridden at the steady speed from its line: x / v there, x / 10 for the ghost.
    const double x = h.session.route_position_m();
    const double v = steady_flat_mps(200);  // 9.518 m/s
    const auto now = h.session.route_ghost();
    ASSERT_TRUE(now);
    EXPECT_NEAR(now->gap_secs, x / 10 - x / v, 0.3);  // about 2.5 s behind
    EXPECT_LT(now->gap_secs, 0);
    ASSERT_TRUE(now->ghost_m);
    EXPECT_NEAR(*now->ghost_m, 10 * x / v, 3.0);  // about 525 m
    // Past the ghost's last split there is nothing to race.
    h.ride_until([&] { return h.session.route_position_m() > 805; }, [] { return 200.0f; });
    EXPECT_FALSE(h.session.route_ghost());

    // What is kept to race this ride again: the first lap's 8 splits, the last at 800 m.
    const auto finished = h.session.finish(h.now, storage::RiderProfile::create("Ann"));
    ASSERT_TRUE(finished && finished->route_ghost);
    EXPECT_EQ(finished->route_ghost->digest, course->profile.digest);
    ASSERT_EQ(finished->route_ghost->splits.size(), 8u);
    EXPECT_TRUE(core::plausible_splits(finished->route_ghost->splits));
    // From rest the first 100 m take longer than at the steady speed; later ones about 100 / v.
    EXPECT_GT(finished->route_ghost->splits[0], 100 / v);
    EXPECT_NEAR(finished->route_ghost->splits[7] - finished->route_ghost->splits[6], 100 / v, 0.2);
}

TEST(RouteRide, OnlyAWholeRideOfTheRouteIsKeptToRace) {
    // Half of a 2-km road, then ended: nothing to race over the whole road.
    RouteHarness h(road_course({{0, 0}, {2000, 0}}));
    EXPECT_FALSE(h.session.route_ghost());  // a first ride: no ghost
    h.ride_until([&] { return h.session.distance_m() > 1000; }, [] { return 200.0f; });
    const auto finished = h.session.finish(h.now, storage::RiderProfile::create("Ann"));
    ASSERT_TRUE(finished);
    EXPECT_FALSE(finished->route_ghost);
}

TEST(RouteRide, TheRideFileHoldsTheRoadAsAVirtualRide) {
    // 1 km flat at 0 m, then 1 km up to 50 m (5 %), along the equator.
    RouteHarness h(road_course({{0, 0}, {1000, 0}, {2000, 50}}));
    h.ride_until([&] { return h.session.complete(); },
                 [&] { return 150.0f + 15.0f * h.session.grade_percent(); });
    ASSERT_TRUE(h.session.complete());
    const auto finished = h.session.finish(h.now, storage::RiderProfile::create("Ann"));
    ASSERT_TRUE(finished);
    EXPECT_NEAR(finished->record.distance_km, 2.0, 1e-6);
    EXPECT_NEAR(finished->record.elevation_m, 50.0, 0.01);
    ASSERT_TRUE(finished->track.on_route);

    testing::TempDir dir;
    const auto path = dir / "route.fit";
    testing::write_file(path, storage::fit::encode_activity(finished->record, finished->track));
    const auto fit = testing::decode_with_fit_sdk(path);
    ASSERT_TRUE(fit.is_object() && fit.contains("sessions")) << "no decoder output";
    EXPECT_EQ(fit["errors"], nlohmann::json::array());
    EXPECT_EQ(fit["sessions"][0]["subSport"], "virtualActivity");
    EXPECT_EQ(fit["sessions"][0]["totalAscent"], 50);
    EXPECT_EQ(fit["sessions"][0]["totalDescent"], 0);
    EXPECT_EQ(fit["sessions"][0]["totalDistance"], 2000.0);
    const auto& records = fit["records"];
    ASSERT_EQ(records.size(), finished->track.samples.size());
    for (std::size_t i = 0; i < records.size(); i += 17) {
        SCOPED_TRACE(i);
        const auto& sample = finished->track.samples[i];
        // On the equator a metre along is 1 / 111 194.93 of a degree of longitude, a degree
        // being 2³¹ / 180 semicircles; the height is the road's at that distance.
        const double along = sample.distance_m;
        EXPECT_EQ(records[i]["positionLat"], 0);
        EXPECT_NEAR(records[i]["positionLong"].get<double>(),
                    along / 111194.92664 * 2147483648.0 / 180.0, 2.0);
        const double height = along <= 980 ? 0.0 : along >= 1020 ? (along - 1000) * 0.05 : -1;
        if (height >= 0) {
            EXPECT_NEAR(records[i]["enhancedAltitude"].get<double>(), height, 0.2);
            EXPECT_NEAR(records[i]["grade"].get<double>(), along <= 980 ? 0.0 : 5.0, 0.01);
        }
    }
}

}  // namespace
}  // namespace pelmora::app
