// Runs the companion server with its DNS-SD advertisement for a while, logging to standard
// output: the program under test of dnssd_advertise.sh.
//   advertise_probe SECONDS
#include "companion/server.hpp"
#include "core/logging.hpp"

#include <chrono>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
    using namespace pelmora;
    (void)logging::install();
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 5;
    auto [tx, rx] = core::channel<companion::ClientCommand>();
    auto server = companion::CompanionServer::spawn(std::move(tx));
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    return server->listening_port() == companion::kCompanionPort ? 0 : 1;
}
