// The companion server alone, as the application drives it during a ride: the ride state is
// replaced every 250 ms and carries the moment of its update (steady clock, nanoseconds, in
// `elapsed_secs`) so that clients can measure the time to arrival.
//   companion_bench_server PORT SECONDS     serve for that long
//   companion_bench_server --template      print the message with elapsed_secs 0
#include "companion/server.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

using namespace pelmora::companion;

ServerMessage ride_state(std::uint64_t stamp) {
    RideStatePayload s;
    s.screen = "riding";
    s.session_active = true;
    s.power_w = 251.0f;
    s.heart_rate_bpm = 142;
    s.cadence_rpm = 91.5f;
    s.speed_kmh = 33.7f;
    s.distance_m = 12345.6f;
    s.elevation_m = 87.5f;
    s.elapsed_secs = stamp;
    s.target_power_w = 250.0f;
    s.trainer_connected = true;
    s.hr_connected = true;
    s.active_profile_name = "Rider 1";
    s.workout_name = "Sweet Spot 3x12";
    s.workout_segment = "Interval 2";
    s.workout_segment_remaining_secs = 431;
    s.hr_zone = 3;
    s.hr_zone_name = "Tempo";
    return {server::RideState{s}};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--template") == 0) {
        std::puts(ride_state(0).to_json()->c_str());
        return 0;
    }
    if (argc < 3) {
        std::fputs("usage: companion_bench_server PORT SECONDS | --template\n", stderr);
        return 2;
    }
    const auto port = static_cast<std::uint16_t>(std::atoi(argv[1]));
    const int seconds = std::atoi(argv[2]);
    auto [tx, rx] = pelmora::core::channel<ClientCommand>();
    CompanionServer::Options options;
    options.address = "127.0.0.1";
    options.port = port;
    options.advertise = false;
    options.host_name = "bench";
    // The clients all come from loopback: room for all of them, paired as an allowed phone is,
    // so that the pairing check is paid for as in the application.
    options.limits.connections = options.limits.per_address = 128;
    options.limits.upgrading_per_address = options.limits.waiting_per_address = 128;
    options.pairing.addresses = {"127.0.0.1"};
    auto server = CompanionServer::spawn(std::move(tx), std::move(options));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    auto next = std::chrono::steady_clock::now();
    while (next < end) {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        server->update_ride_state(ride_state(static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(now).count())));
        next += std::chrono::milliseconds(250);
        std::this_thread::sleep_until(next);
    }
    return 0;
}
