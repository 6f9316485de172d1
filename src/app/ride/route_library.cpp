#include "app/ride/route_library.hpp"

#include <chrono>

namespace pelmora::app {

RouteLibrary::RouteLibrary(Folders folders, std::function<void()> ready)
    : folders_(std::move(folders)), ready_(std::move(ready)) {}

RouteLibrary::~RouteLibrary() {
    if (pending_.valid()) pending_.wait();
}

void RouteLibrary::reload() {
    if (pending_.valid()) pending_.wait();
    // The folders are worked out here (they may create the settings folder's `routes`); the
    // files are read on the thread.
    auto dirs = folders_ ? folders_() : std::vector<std::filesystem::path>{};
    pending_ = std::async(std::launch::async, [dirs = std::move(dirs), ready = ready_] {
        auto list = storage::load_routes_from(dirs);
        if (ready) ready();
        return list;
    });
}

bool RouteLibrary::poll() {
    if (!pending_.valid()) return false;
    if (pending_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    list_ = pending_.get();
    return true;
}

void RouteLibrary::wait() {
    if (pending_.valid()) pending_.wait();
    poll();
}

}  // namespace pelmora::app
