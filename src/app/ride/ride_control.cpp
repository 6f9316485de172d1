/*
 * Keeps the current ride and passes its checkpoints to one writer that serves ride after ride.
 */
#include "app/ride/ride_control.hpp"

#include "storage/checkpoint_writer.hpp"

namespace pelmora::app {

RideControl::RideControl(std::filesystem::path checkpoint_file)
    : checkpoints_(std::make_shared<storage::CheckpointWriter>(std::move(checkpoint_file))) {}

RideControl::~RideControl() = default;

RideSession& RideControl::begin(RideStart start) {
    // Replacing the session destroys the previous one, so references to it must not be kept across
    // this call.
    session_.emplace(std::move(start));
    checkpoints_->begin(session_->checkpoint_header());
    return *session_;
}

void RideControl::checkpoint(storage::CheckpointBatch batch) {
    checkpoints_->append(std::move(batch));
}

void RideControl::discard_checkpoint() {
    checkpoints_->discard();
}

double RideControl::frame_seconds(core::MonotonicClock::time_point now) {
    // The first call has no earlier frame and returns 0.
    const auto last = last_frame_at_.value_or(now);
    last_frame_at_ = now;
    return std::chrono::duration<double>(now - last).count();
}

}  // namespace pelmora::app
