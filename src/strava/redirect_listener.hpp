// The one-shot listener that takes Strava's redirect after the rider answered in the browser:
// 127.0.0.1 only, a free port, open for at most 5 minutes. It answers the first request that
// carries our `state` and a `code` (or `error=access_denied`) with a short page; anything else
// (a wrong state, another path, a second request, a peer other than 127.0.0.1) is refused and
// logged. Serves on a thread of its own; the owner's thread only reads `answer()`.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>

namespace pelmora::strava {

inline constexpr std::chrono::minutes kRedirectLimit{5};
inline constexpr const char* kRedirectPath = "/strava";

struct RedirectAnswer {
    enum class Kind {
        Code,      // the rider allowed Torvel: `code` is for the token exchange
        Denied,    // the rider said no (error=access_denied)
        TimedOut,  // no answer within the time limit
    };
    Kind kind = Kind::TimedOut;
    std::string code;
    bool operator==(const RedirectAnswer&) const = default;
};

class RedirectListener {
  public:
    // Listens on 127.0.0.1 at a free port; the error text when it cannot. `wake` is called
    // (from the listener's thread) once the answer is there.
    static std::variant<std::unique_ptr<RedirectListener>, std::string> open(
        std::string state, std::chrono::milliseconds limit = kRedirectLimit,
        std::function<void()> wake = {});
    ~RedirectListener();
    RedirectListener(const RedirectListener&) = delete;
    RedirectListener& operator=(const RedirectListener&) = delete;

    int port() const { return port_; }
    // The `state` the authorization link must carry.
    const std::string& state() const { return state_; }
    // http://127.0.0.1:<port>/strava, the authorization's redirect_uri.
    std::string redirect_uri() const;
    // The answer once it came (or the time ran out); nothing yet otherwise.
    std::optional<RedirectAnswer> answer() const;

  private:
    RedirectListener(int socket, int port, std::string state, std::chrono::milliseconds limit,
                     std::function<void()> wake);
    void serve();
    void take(int connection);
    void settle(RedirectAnswer answer);

    int socket_;
    int stop_;  // an eventfd that ends the listener's wait
    int port_;
    std::string state_;
    std::chrono::steady_clock::time_point deadline_;
    std::function<void()> wake_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::optional<RedirectAnswer> answer_;
    std::thread thread_;
};

// A fresh random `state` for one authorization (32 URL-safe characters).
std::string random_state();

}  // namespace pelmora::strava
