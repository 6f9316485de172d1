// The riders' link to Strava as the model sees it: the Settings card's connection through the
// browser (the authorization link opened, the loopback listener waiting for the redirect, the
// code exchanged for tokens), the rides waiting for Strava in the shared upload queue, worked
// through off the main thread, and each ride's Strava line. Main thread; each request runs on
// a short thread of its own and only sends its result back; a frame never waits on the
// network.
#pragma once

#include "core/channel.hpp"
#include "core/clock.hpp"
#include "core/ride_record.hpp"
#include "intervals/secret_store.hpp"
#include "storage/config_dir.hpp"
#include "storage/rider_profile.hpp"
#include "storage/upload_queue.hpp"
#include "strava/account_secret.hpp"
#include "strava/redirect_listener.hpp"
#include "strava/send_ride.hpp"
#include "strava/strava_api.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace pelmora::app {

class StravaLink {
  public:
    struct Services {
        strava::StravaSource source;
        // The application the build carries; none: each rider enters their own.
        std::optional<strava::StravaApp> built_in;
        std::unique_ptr<intervals::SecretStore> secrets;
        storage::UploadQueue* queue = nullptr;  // shared with the other services; outlives us
        std::filesystem::path config_dir;
        std::filesystem::path rides_dir;
        storage::StorageHooks hooks;
        core::WallNow now = core::system_wall_now();
        std::function<void()> wake;
        // Opens the authorization link in the browser; the error text when it could not.
        std::function<std::optional<std::string>(const std::string& url)> open_web_page;
        strava::Pacing pacing = strava::real_pacing();
    };
    explicit StravaLink(Services services);
    ~StravaLink();

    // --- The Settings card of the active rider
    bool built_in_app() const { return services_.built_in.has_value(); }
    const std::string& client_id_draft() const { return client_id_draft_; }
    void set_client_id_draft(std::string text) { client_id_draft_ = std::move(text); }
    const std::string& client_secret_draft() const { return client_secret_draft_; }
    void set_client_secret_draft(std::string text) { client_secret_draft_ = std::move(text); }
    // Opens the authorization in the browser and waits for its redirect.
    void connect(const storage::RiderProfile& rider);
    // Stops waiting for the browser.
    void cancel();
    // Forgets the rider's tokens and link; their queued rides wait for the next connection.
    void disconnect(storage::RiderProfile& rider);
    // Waiting for the browser or the token exchange.
    bool connecting(const std::string& profile_id) const;
    // "Waiting for Strava in your browser…", "Connected as …", "Reconnect Strava", a reason.
    std::optional<std::string> note(const storage::RiderProfile& rider) const;
    bool keyring_missing() const { return !secrets_->persistent(); }

    // --- Each frame: takes the answers that arrived and starts the next due upload. True when
    // `profiles` changed and must be saved.
    bool step(std::vector<storage::RiderProfile>& profiles);
    std::optional<std::chrono::milliseconds> next_due_in(
        const std::vector<storage::RiderProfile>& profiles) const;
    bool upload_in_flight() const { return upload_in_flight_.has_value(); }

    // --- Rides
    void queue_ride(const core::RideRecord& ride, const storage::RiderProfile& rider,
                    const std::filesystem::path& fit_file);
    // "Uploaded to Strava", "Waiting for Strava — offline", …; nothing when never queued.
    std::optional<std::string> upload_line(const std::string& ride_id) const;
    std::optional<std::string> activity_url(const std::string& ride_id) const;

  private:
    struct Waiting {
        std::string profile_id;
        strava::StravaApp app;
        std::unique_ptr<strava::RedirectListener> listener;
    };
    struct TokensGot {
        std::string profile_id;
        strava::StravaApp app;
        strava::Result<strava::Grant> result;
    };
    struct UploadDone {
        std::string ride_id;
        std::string profile_id;
        strava::SendOutcome outcome;
    };
    using Answer = std::variant<TokensGot, UploadDone>;

    std::optional<strava::AccountSecret> account_of(const std::string& profile_id);
    void keep_account(const std::string& profile_id, const strava::AccountSecret& account);
    void take_redirect();
    bool take_tokens(TokensGot answer, std::vector<storage::RiderProfile>& profiles);
    bool take_upload(UploadDone answer, std::vector<storage::RiderProfile>& profiles);
    void start_next_upload(const std::vector<storage::RiderProfile>& profiles);
    void save_queue();
    void run(std::function<Answer()> job);

    Services services_;
    std::unique_ptr<intervals::SecretStore> secrets_;
    storage::UploadQueue& queue_;
    std::string client_id_draft_;
    std::string client_secret_draft_;
    std::optional<Waiting> waiting_;
    std::set<std::string> exchanging_;
    std::map<std::string, strava::AccountSecret> accounts_;  // looked up once per rider
    std::set<std::string> missing_accounts_;
    std::map<std::string, std::string> notes_;
    decltype(core::channel<Answer>()) answers_ = core::channel<Answer>();
    std::optional<std::string> upload_in_flight_;
};

}  // namespace pelmora::app
