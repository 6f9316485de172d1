// The ride as the model holds it: at most one `RideSession` (the one in progress, or the last
// one until the next starts, whose screen keeps it), its crash-safety copy on disk, the frame
// time the ride ticks by, and a ramp test's result waiting for the rider's answer. The
// operations that start, steer and end a ride are the model's (they touch the devices and the
// ride log too); this holds their state. Main thread.
#pragma once

#include "app/ride/ride_session.hpp"
#include "core/clock.hpp"
#include "storage/ride_checkpoint.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace pelmora::storage {
class CheckpointWriter;
}  // namespace pelmora::storage

namespace pelmora::app {

// A ramp test's best minute and the FTP it gives, against the rider's FTP before it.
struct RampResult {
    float best_minute_w = 0;
    std::uint16_t ftp = 0;
    std::uint16_t current_ftp = 0;
};

class RideControl {
  public:
    // `checkpoint_file`: where the ride in progress is kept (written on a thread of its own).
    explicit RideControl(std::filesystem::path checkpoint_file);
    ~RideControl();

    const RideSession* session() const { return session_ ? &*session_ : nullptr; }
    RideSession* session() { return session_ ? &*session_ : nullptr; }
    bool active() const { return session_ && !session_->ended(); }
    bool paused() const { return active() && session_->paused(); }
    // A new ride replaces the last one whole; its checkpoint file begins.
    RideSession& begin(RideStart start);

    // The crash-safety copy: appended, or dropped once the ride is stored (or too short).
    void checkpoint(storage::CheckpointBatch batch);
    void discard_checkpoint();
    storage::CheckpointWriter& checkpoints() { return *checkpoints_; }

    // Seconds since the last frame; taken every frame, so the first ride frame never sees a
    // stale gap.
    double frame_seconds(core::MonotonicClock::time_point now);

    const std::optional<RampResult>& ramp_result() const { return ramp_result_; }
    void offer(RampResult result) { ramp_result_ = result; }
    void answered() { ramp_result_.reset(); }

  private:
    std::optional<RideSession> session_;
    std::shared_ptr<storage::CheckpointWriter> checkpoints_;
    std::optional<core::MonotonicClock::time_point> last_frame_at_;
    std::optional<RampResult> ramp_result_;
};

}  // namespace pelmora::app
