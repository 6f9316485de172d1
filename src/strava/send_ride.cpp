/*
 * Sends one ride and hands back the result together with any tokens renewed on the way. Each
 * send_ride() call builds a Sender with its own copy of the tokens; send() renews them when they
 * are close to expiry, starts the upload and then polls until settled() finds an end state. The
 * upload and the polls go through authorized(), and they share a single refresh through
 * refreshed_. Failures travel back as values, and the first one ends the send.
 */
#include "strava/send_ride.hpp"

#include <thread>

namespace pelmora::strava {
namespace {

Failure reconnect() {
    return Failure{Failure::Kind::Unauthorized, "Reconnect Strava", std::nullopt};
}

// A 429 waits for Strava's next 15-minute window, whatever call met it.
Failure paced(Failure failure, const Pacing& pacing) {
    if (failure.kind == Failure::Kind::RateLimited) {
        // failure_of() leaves retry_at empty, so it is filled in here from the injected clock.
        failure.retry_at = next_quarter_hour(pacing.now());
    }
    return failure;
}

// What an upload's status comes to: done, refused, or none yet.
std::optional<Result<Sent>> settled(const UploadStatus& status) {
    if (status.error) {
        // A duplicate counts as sent, since Strava already has the ride; the activity id stays
        // empty when the error text names none.
        if (is_duplicate_error(*status.error)) return Sent{duplicate_activity(*status.error)};
        return Failure{Failure::Kind::Refused, *status.error, std::nullopt};
    }
    if (status.activity_id) return Sent{status.activity_id};
    return std::nullopt;
}

class Sender {
  public:
    Sender(const StravaSource& source, const StravaApp& app, const Tokens& tokens,
           const Pacing& pacing)
        : source_(source), app_(app), tokens_(tokens), pacing_(pacing) {}

    SendOutcome run(const RideToSend& ride) {
        SendOutcome outcome{send(ride), std::nullopt};
        // Checked after send() has run and whatever its result, so that a renewed refresh token is
        // not lost when the upload itself fails.
        if (refreshed_) outcome.refreshed = tokens_;
        return outcome;
    }

  private:
    // The failure when no new tokens came; a refused refresh means connecting again.
    std::optional<Failure> refresh() {
        refreshed_ = true;
        auto grant = refresh_tokens(source_, app_, tokens_.refresh_token);
        if (auto* failed = std::get_if<Failure>(&grant)) {
            if (failed->kind == Failure::Kind::Unauthorized) return reconnect();
            return paced(*failed, pacing_);
        }
        tokens_ = std::get<Grant>(grant).tokens;
        return std::nullopt;
    }

    // One call with a single refresh when the access token is refused.
    template <class Call>
    Result<UploadStatus> authorized(Call call) {
        auto result = call(tokens_.access_token);
        const auto* failed = std::get_if<Failure>(&result);
        if (failed == nullptr || failed->kind != Failure::Kind::Unauthorized) return result;
        // The one refresh may already have gone on the early renewal in send() or on an earlier
        // call; being refused after it means that connecting again is all that is left.
        if (refreshed_) return reconnect();
        if (auto problem = refresh()) return *problem;
        result = call(tokens_.access_token);
        // The assignment may have switched the variant from Failure to UploadStatus, so the old
        // pointer must not be used again.
        failed = std::get_if<Failure>(&result);
        if (failed != nullptr && failed->kind == Failure::Kind::Unauthorized) return reconnect();
        return result;
    }

    Result<Sent> send(const RideToSend& ride) {
        const auto expires = TimePoint(std::chrono::seconds(tokens_.expires_at));
        // With 50 minutes left (3000 s) the tokens are refreshed first; with exactly 3600 s left
        // they are used as they are.
        if (expires - pacing_.now() < kRefreshMargin) {
            if (auto problem = refresh()) return *problem;
        }
        auto started = authorized(
            [&](const std::string& token) { return start_upload(source_, token, ride); });
        if (auto* failed = std::get_if<Failure>(&started)) return paced(*failed, pacing_);
        UploadStatus status = std::get<UploadStatus>(started);
        if (auto done = settled(status)) return *done;

        std::chrono::milliseconds wait{1000};
        std::chrono::milliseconds waited{0};
        while (waited < kPollingLimit) {
            pacing_.sleep(wait);
            waited += wait;
            auto polled = authorized([&](const std::string& token) {
                return upload_status(source_, token, status.upload_id);
            });
            if (auto* failed = std::get_if<Failure>(&polled)) return paced(*failed, pacing_);
            status = std::get<UploadStatus>(polled);
            if (auto done = settled(status)) return *done;
            // The waits double but are cut to what is left of the limit: 1, 2, 4, 8, 16, 32, then
            // 57 seconds instead of 64, so the last poll falls at exactly 120 seconds.
            wait = std::min(wait * 2, std::chrono::milliseconds(kPollingLimit) - waited);
            if (wait <= std::chrono::milliseconds(0)) break;
        }
        // Sent again later, the file comes back as a duplicate of the activity it became.
        return Failure{Failure::Kind::TryLater, "Strava is still processing the ride",
                       std::nullopt};
    }

    const StravaSource& source_;
    const StravaApp& app_;
    Tokens tokens_;
    const Pacing& pacing_;
    bool refreshed_ = false;
};

}  // namespace

Pacing real_pacing() {
    return Pacing{[] { return std::chrono::system_clock::now(); },
                  [](std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); }};
}

SendOutcome send_ride(const StravaSource& source, const StravaApp& app, const Tokens& tokens,
                      const RideToSend& ride, const Pacing& pacing) {
    return Sender(source, app, tokens, pacing).run(ride);
}

}  // namespace pelmora::strava
