/*
 * Keeps the stop signals blocked and lets a detached thread collect the first one, so on_stop runs
 * as ordinary code on that thread and not in a signal handler.
 */
#include "window/stop_signals.hpp"

#include "core/logging.hpp"

#include <csignal>
#include <thread>

namespace pelmora::window {
namespace {

sigset_t stop_set() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

}  // namespace

void block_stop_signals() {
    const sigset_t set = stop_set();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void watch_stop_signals(std::function<void()> on_stop) {
    std::thread([on_stop = std::move(on_stop)] {
        const sigset_t set = stop_set();
        int signal = 0;
        // sigwait needs the signals blocked beforehand, hence block_stop_signals() first.
        if (sigwait(&set, &signal) != 0) return;
        logging::info("pelmora::window", "Stop signal {} received: closing", signal);
        on_stop();
    }).detach();
}

}  // namespace pelmora::window
