// The routes the ride setup page lists, read off the main thread: `reload` starts a reading
// of the folders on a thread of its own; `poll` (main thread, every frame the list is shown)
// takes its result once it is there. A new reload while one runs waits for it to end.
#pragma once

#include "storage/routes/route_library.hpp"

#include <filesystem>
#include <functional>
#include <future>
#include <vector>

namespace pelmora::app {

class RouteLibrary {
  public:
    using Folders = std::function<std::vector<std::filesystem::path>()>;
    // `ready` is called from the reading thread when its result is waiting (to wake the loop).
    RouteLibrary(Folders folders, std::function<void()> ready);
    ~RouteLibrary();
    RouteLibrary(const RouteLibrary&) = delete;
    RouteLibrary& operator=(const RouteLibrary&) = delete;

    void reload();
    // Takes a finished reading; true when the list changed.
    bool poll();
    // Waits for a reading under way (tests, and before the first start of a route ride).
    void wait();
    bool loading() const { return pending_.valid(); }
    const storage::RouteList& list() const { return list_; }

  private:
    Folders folders_;
    std::function<void()> ready_;
    std::future<storage::RouteList> pending_;
    storage::RouteList list_;
};

}  // namespace pelmora::app
