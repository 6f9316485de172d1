/*
 * Connects riders to Strava and sends their queued rides, driven by a step call each frame. A
 * connection goes from connect, which leaves a listener in waiting_, through take_redirect, which
 * hands the code to a thread and marks the rider in exchanging_, to take_tokens, which stores the
 * account and fills in the profile. Uploads go from start_next_upload through a thread to
 * take_upload, one at a time for all riders. Threads get copies of what they need and answer
 * through the channel, so the members are changed only by the calling thread.
 */
#include "app/uploads/strava_link.hpp"

#include "app/uploads/upload_schedule.hpp"

#include "core/logging.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <thread>

namespace pelmora::app {
namespace {

constexpr std::string_view kTarget = "pelmora::app::strava";
const std::string kService = storage::kStravaService;

std::string trimmed_text(const std::string& text) {
    const auto first =
        std::find_if_not(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
    const auto last = std::find_if_not(text.rbegin(), text.rend(),
                                       [](unsigned char c) { return std::isspace(c); });
    // Text of nothing but white space ends here; past this point a character to keep exists, so
    // the two ends cannot cross. "  42 " gives "42".
    if (first == text.end()) return {};
    return std::string(first, last.base());
}

// What a rider types as an application's id and secret: no spaces or line breaks inside.
bool plain_text(const std::string& text) {
    // The bounds leave printable ASCII without the space, 1 to 256 characters long.
    return !text.empty() && text.size() <= 256 &&
           std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return c > 0x20 && c < 0x7f; });
}

// The pointer goes into the caller's vector and holds only until that vector is changed in size;
// null when the rider has been removed meanwhile.
storage::RiderProfile* strava_rider(std::vector<storage::RiderProfile>& profiles,
                                    const std::string& id) {
    const auto it = std::find_if(profiles.begin(), profiles.end(),
                                 [&](const storage::RiderProfile& p) { return p.id == id; });
    return it == profiles.end() ? nullptr : &*it;
}

// A rider marked for reconnecting stays connected but sends nothing until take_tokens writes a new
// account. The upload start and the wake-up time both use this test, so the frame loop is not
// woken for riders who would be passed over.
bool sends_to_strava(const storage::RiderProfile& rider) {
    return rider.strava && rider.strava->connected && !rider.strava->reconnect;
}

// Empty text does not count as a number. The unsigned char matters, since isdigit is undefined for
// negative values.
bool digits(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

}  // namespace

// The secret store is moved out of services_, so from here on only secrets_ may be used; without
// one, accounts are held in memory. The queue pointer is followed unchecked and must be set. The
// waker goes to both the channel and the store, as either can have news while the frame loop
// sleeps.
StravaLink::StravaLink(Services services)
    : services_(std::move(services)),
      secrets_(services_.secrets ? std::move(services_.secrets)
                                 : std::make_unique<intervals::MemorySecretStore>()),
      queue_(*services_.queue) {
    if (services_.wake) {
        answers_.second.set_waker(services_.wake);
        secrets_->set_waker(services_.wake);
    }
}

StravaLink::~StravaLink() = default;

// The thread is detached and may outlast the link, so a job must own everything it uses and must
// not capture `this`. It holds its own copy of the sender. If no thread can be started the program
// ends, as no answer would ever come to clear the state set for the request.
void StravaLink::run(std::function<Answer()> job) {
    try {
        std::thread([job = std::move(job), tx = answers_.first] { (void)tx.send(job()); }).detach();
    } catch (const std::exception&) {
        std::fputs("failed to spawn thread\n", stderr);
        std::abort();
    }
}

// Looks in the accounts already read, then in the riders known to have none, and only then in the
// store, so the store is not asked again every frame. Either outcome is remembered until
// keep_account or disconnect changes it.
std::optional<strava::AccountSecret> StravaLink::account_of(const std::string& profile_id) {
    if (const auto it = accounts_.find(profile_id); it != accounts_.end()) return it->second;
    if (missing_accounts_.count(profile_id) != 0) return std::nullopt;
    const auto text = secrets_->lookup(profile_id);
    // A store still working on its answer must not put the rider among the missing, or the account
    // would not be looked for again.
    if (!text && secrets_->waiting(profile_id)) return std::nullopt;  // asked again later
    // Stored text that cannot be read as an account counts as no account, and the card then asks
    // to reconnect.
    const auto account = text ? strava::read_secret_text(*text) : std::nullopt;
    if (account) {
        accounts_[profile_id] = *account;
    } else {
        missing_accounts_.insert(profile_id);
    }
    return account;
}

void StravaLink::keep_account(const std::string& profile_id, const strava::AccountSecret& account) {
    // Goes in before the store is tried, because the fallback below copies accounts_ into the new
    // memory store and has to include this account.
    accounts_[profile_id] = account;
    missing_accounts_.erase(profile_id);
    if (auto error = secrets_->store(profile_id, strava::secret_text(account))) {
        // The keyring would not take it: the account stays for this run, and the card says so.
        logging::warn(kTarget, "Could not keep the Strava account in the keyring: {}", *error);
        auto memory = std::make_unique<intervals::MemorySecretStore>();
        for (const auto& [id, kept] : accounts_) (void)memory->store(id, strava::secret_text(kept));
        secrets_ = std::move(memory);
    }
}

// Does nothing while this rider's connection is under way. There is a single waiting_ for all
// riders, so connecting a second rider ends the first one's wait. Each early return leaves a note
// for the card and keeps the drafts, so the rider can try again without typing them anew.
void StravaLink::connect(const storage::RiderProfile& rider) {
    if (connecting(rider.id)) return;
    strava::StravaApp app;
    if (services_.built_in) {
        app = *services_.built_in;
    } else {
        app.client_id = trimmed_text(client_id_draft_);
        app.client_secret = trimmed_text(client_secret_draft_);
        // Connecting again with the application used before needs nothing typed.
        if (app.client_id.empty() && app.client_secret.empty() && rider.strava &&
            !rider.strava->client_id.empty()) {
            if (const auto account = account_of(rider.id)) {
                app = {rider.strava->client_id, account->client_secret};
            }
        }
        // Also catches a half-filled form: with only one of the two fields typed, the earlier
        // application is not used and the empty field fails here.
        if (!digits(app.client_id) || !plain_text(app.client_secret)) {
            notes_[rider.id] = "Enter your application's Client ID and Client Secret first";
            return;
        }
    }
    // The listener has to be open before the link is built, since the link carries its redirect
    // address and state.
    auto opened = strava::RedirectListener::open(strava::random_state(), strava::kRedirectLimit,
                                                 services_.wake);
    if (auto* error = std::get_if<std::string>(&opened)) {
        notes_[rider.id] = "Could not wait for Strava's answer (" + *error + ")";
        return;
    }
    auto listener = std::move(std::get<std::unique_ptr<strava::RedirectListener>>(opened));
    // The state went into the listener; the link carries the same one.
    const std::string url = strava::authorize_url(services_.source, app.client_id,
                                                  listener->redirect_uri(), listener->state());
    const auto error = services_.open_web_page ? services_.open_web_page(url)
                                               : std::optional<std::string>("no browser here");
    // Returning here destroys the listener, as it has not yet been moved into waiting_.
    if (error) {
        notes_[rider.id] = "Could not open the browser (" + *error + ")";
        return;
    }
    // The secret leaves the draft as soon as the browser has opened; the client id stays there
    // until the tokens arrive.
    client_secret_draft_.clear();
    notes_.erase(rider.id);
    waiting_ = Waiting{rider.id, std::move(app), std::move(listener)};
    logging::info(kTarget, "Waiting for Strava's answer in the browser");
}

// Ends only the wait for the browser. Once the code is being exchanged waiting_ is empty, and this
// does nothing.
void StravaLink::cancel() {
    if (!waiting_) return;
    notes_.erase(waiting_->profile_id);
    waiting_.reset();
    logging::info(kTarget, "Stopped waiting for Strava");
}

void StravaLink::disconnect(storage::RiderProfile& rider) {
    // Dropping the listener first means a redirect that comes late cannot connect the rider again.
    if (waiting_ && waiting_->profile_id == rider.id) waiting_.reset();
    secrets_->remove(rider.id);
    accounts_.erase(rider.id);
    missing_accounts_.erase(rider.id);
    notes_.erase(rider.id);
    // The automatic upload choice and the client id go with the account, so the next connection
    // starts with automatic upload on.
    rider.strava.reset();
    logging::info(kTarget, "Disconnected a rider from Strava");
}

bool StravaLink::connecting(const std::string& profile_id) const {
    return (waiting_ && waiting_->profile_id == profile_id) || exchanging_.count(profile_id) != 0;
}

// The first state that applies wins: a connection under way, then the last outcome, then the
// keyring, then the link itself. A failed attempt therefore shows its reason even for a rider who
// is still connected. Nothing is looked up here; a missing account shows only after account_of has
// found it missing.
std::optional<std::string> StravaLink::note(const storage::RiderProfile& rider) const {
    if (waiting_ && waiting_->profile_id == rider.id) {
        return std::string("Waiting for Strava in your browser\u2026");
    }
    if (exchanging_.count(rider.id) != 0) return std::string("Connecting to Strava\u2026");
    if (const auto it = notes_.find(rider.id); it != notes_.end()) return it->second;
    if (secrets_->waiting(rider.id)) return std::string("Waiting for the keyring\u2026");
    if (!rider.strava || !rider.strava->connected) return std::nullopt;
    if (rider.strava->reconnect || missing_accounts_.count(rider.id) != 0) {
        return std::string("Reconnect Strava");
    }
    return "Connected as " + rider.strava->athlete_name;
}

bool StravaLink::step(std::vector<storage::RiderProfile>& profiles) {
    take_redirect();
    bool changed = false;
    while (auto answer = answers_.second.try_recv()) {
        if (auto* got = std::get_if<TokensGot>(&*answer)) {
            // The call stands left of `||` so that it runs even when an earlier answer has already
            // set `changed`.
            changed = take_tokens(std::move(*got), profiles) || changed;
        } else {
            changed = take_upload(std::get<UploadDone>(std::move(*answer)), profiles) || changed;
        }
    }
    // Comes after the answers are taken: take_upload clears upload_in_flight_, so the next ride
    // can start in the same frame.
    if (!upload_in_flight_) start_next_upload(profiles);
    return changed;
}

void StravaLink::take_redirect() {
    if (!waiting_) return;
    const auto answer = waiting_->listener->answer();
    if (!answer) return;
    // Taken out of waiting_ before the outcome is handled, because note would otherwise go on
    // showing the wait instead of the text set here. The listener is destroyed when this function
    // returns.
    Waiting done = std::move(*waiting_);
    waiting_.reset();
    switch (answer->kind) {
        case strava::RedirectAnswer::Kind::Denied:
            notes_[done.profile_id] = "Strava access was not allowed";
            return;
        case strava::RedirectAnswer::Kind::TimedOut:
            notes_[done.profile_id] = "No answer from Strava: connect again";
            return;
        case strava::RedirectAnswer::Kind::Code:
            break;
    }
    // Set in the same call that empties waiting_, so connecting stays true from the browser to the
    // tokens and a second connect is held off.
    exchanging_.insert(done.profile_id);
    run([source = services_.source, profile_id = done.profile_id, app = done.app,
         code = answer->code]() -> Answer {
        return TokensGot{profile_id, app, strava::exchange_code(source, app, code)};
    });
}

bool StravaLink::take_tokens(TokensGot answer, std::vector<storage::RiderProfile>& profiles) {
    // Done before any return, or a failed exchange would leave the rider connecting for good.
    exchanging_.erase(answer.profile_id);
    storage::RiderProfile* rider = strava_rider(profiles, answer.profile_id);
    // The profile was removed during the exchange, so the tokens are dropped.
    if (rider == nullptr) return false;
    if (const auto* failed = std::get_if<strava::Failure>(&answer.result)) {
        notes_[rider->id] = "Strava did not connect: " + failed->reason;
        logging::info(kTarget, "Strava did not give tokens: {}", failed->reason);
        return false;
    }
    const auto& grant = std::get<strava::Grant>(answer.result);
    // Only the rider's own application's secret is kept; the build's stays in the build.
    keep_account(rider->id,
                 strava::AccountSecret{
                     services_.built_in ? std::string() : answer.app.client_secret, grant.tokens});
    std::string name;
    if (grant.athlete) {
        name = grant.athlete->firstname;
        if (!grant.athlete->lastname.empty()) name += " " + grant.athlete->lastname;
    }
    // Connecting again keeps the rider's choice; a first connection starts with automatic upload
    // on.
    const bool auto_upload = rider->strava ? rider->strava->auto_upload : true;
    rider->strava = storage::StravaAccount{
        true, auto_upload, name, services_.built_in ? std::string() : answer.app.client_id, false};
    notes_.erase(rider->id);
    client_id_draft_.clear();
    // Follows the new account, so the step that took the tokens can go on to start an upload with
    // them.
    queue_.make_due(kService, rider->id, services_.now());
    logging::info(kTarget, "Connected to Strava as {}", name);
    return true;
}

// Clears the way for the next upload, keeps new tokens and records the outcome in the queue. The
// result is true only when the profile itself changed, which happens when the rider is newly
// marked for reconnecting.
bool StravaLink::take_upload(UploadDone answer, std::vector<storage::RiderProfile>& profiles) {
    upload_in_flight_.reset();
    // Looked at before the outcome, since a send can renew the tokens and still fail; the next
    // upload must start from the renewed ones. After a disconnect no account is found and they are
    // dropped.
    if (answer.outcome.refreshed) {
        if (auto account = account_of(answer.profile_id)) {
            account->tokens = *answer.outcome.refreshed;
            keep_account(answer.profile_id, *account);
        }
    }
    bool changed = false;
    const auto now = services_.now();
    if (const auto* sent = std::get_if<strava::Sent>(&answer.outcome.result)) {
        queue_.mark_uploaded(answer.ride_id, kService, sent->activity_id);
        logging::info(kTarget, "Ride {} uploaded to Strava", answer.ride_id);
    } else {
        const auto& failure = std::get<strava::Failure>(answer.outcome.result);
        logging::warn(kTarget, "Upload of ride {} to Strava failed: {}", answer.ride_id,
                      failure.reason);
        switch (failure.kind) {
            case strava::Failure::Kind::Refused:
                queue_.mark_refused(answer.ride_id, kService, failure.reason);
                break;
            // The ride stays in the queue as failed, while the mark on the rider stops further
            // sends until they connect again. If the mark is already set, the profiles need no
            // saving.
            case strava::Failure::Kind::Unauthorized: {
                queue_.mark_failed(answer.ride_id, kService, failure.reason, now);
                storage::RiderProfile* rider = strava_rider(profiles, answer.profile_id);
                if (rider != nullptr && rider->strava && !rider->strava->reconnect) {
                    rider->strava->reconnect = true;
                    changed = true;
                }
                break;
            }
            case strava::Failure::Kind::RateLimited:
            case strava::Failure::Kind::TryLater:
                // Passes on the time to try again that came with the failure, which the
                // Unauthorized case leaves out.
                queue_.mark_failed(answer.ride_id, kService, failure.reason, now, failure.retry_at);
                break;
        }
    }
    save_queue();
    return changed;
}

// Starts at most one upload, for the first rider in profile order who has a ride due and an
// account at hand. Riders without either are passed over, so one waiting for the keyring does not
// hold up the rest.
void StravaLink::start_next_upload(const std::vector<storage::RiderProfile>& profiles) {
    const auto now = services_.now();
    for (const auto& rider : profiles) {
        if (!sends_to_strava(rider)) continue;
        const storage::QueuedUpload* upload = queue_.next_due(kService, rider.id, now);
        if (upload == nullptr) continue;
        const auto account = account_of(rider.id);
        if (!account) continue;
        const std::filesystem::path name = upload->fit_file;
        // The name comes from the saved queue and is joined to the rides folder below, so it is
        // checked before any file is opened. The failure is recorded and saved, and the search
        // goes on with the next rider.
        if (!names_a_ride_file(name)) {
            queue_.mark_failed(upload->ride_id, kService, "not a file of the rides folder", now);
            save_queue();
            continue;
        }
        const strava::StravaApp app =
            services_.built_in ? *services_.built_in
                               : strava::StravaApp{rider.strava->client_id, account->client_secret};
        // Set before the thread starts; it keeps step from starting another upload until the
        // answer is taken.
        upload_in_flight_ = upload->ride_id;
        run([source = services_.source, app, tokens = account->tokens,
             ride = strava::RideToSend{upload->ride_id, upload->title, services_.rides_dir / name},
             profile_id = rider.id, pacing = services_.pacing]() -> Answer {
            return UploadDone{ride.ride_id, profile_id,
                              strava::send_ride(source, app, tokens, ride, pacing)};
        });
        return;
    }
}

std::optional<std::chrono::milliseconds> StravaLink::next_due_in(
    const std::vector<storage::RiderProfile>& profiles) const {
    return next_upload_due_in(queue_, kService, profiles, sends_to_strava, services_.now());
}

// A rider marked for reconnecting still has rides queued, as only the connection and the automatic
// upload choice are asked here. The queue is written only when the ride was added.
void StravaLink::queue_ride(const core::RideRecord& ride, const storage::RiderProfile& rider,
                            const std::filesystem::path& fit_file) {
    if (!rider.strava || !rider.strava->connected || !rider.strava->auto_upload) return;
    if (queue_ride_for(queue_, kService, ride, rider, fit_file, services_.now())) save_queue();
}

std::optional<std::string> StravaLink::upload_line(const std::string& ride_id) const {
    return service_upload_line(queue_, kService, "Strava", ride_id);
}

std::optional<std::string> StravaLink::activity_url(const std::string& ride_id) const {
    const storage::ServiceUpload* upload = service_upload(queue_, kService, ride_id);
    // The id becomes part of a web address, so anything but digits gives no link.
    if (upload == nullptr || upload->state != storage::UploadState::Uploaded ||
        !upload->activity_id || !digits(*upload->activity_id)) {
        return std::nullopt;
    }
    return strava::activity_page_url(*upload->activity_id);
}

void StravaLink::save_queue() {
    // A failed save is only logged; the queue in memory carries on and is written again at the
    // next change.
    if (auto error = queue_.save(services_.config_dir, services_.hooks)) {
        logging::warn(kTarget, "Could not save the upload queue: {}", *error);
    }
}

}  // namespace pelmora::app
