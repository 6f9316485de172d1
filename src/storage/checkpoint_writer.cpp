/*
 * Takes checkpoint jobs from the owner and does their file work on a worker thread. The asks push
 * a job under the mutex and wake the worker, which pops one at a time and lets std::visit pick the
 * matching carry_out. The descriptor, the good size and the warning flag need no lock: the worker
 * alone uses them until the destructor has joined it. Batches reach the file only after a begin
 * that managed to open it.
 */
#include "storage/checkpoint_writer.hpp"

#include "core/logging.hpp"
#include "storage/atomic_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace pelmora::storage {
namespace {
constexpr std::string_view kTarget = "pelmora::storage::checkpoint";
}  // namespace

CheckpointWriter::CheckpointWriter(std::filesystem::path file)
    : file_(std::move(file)), thread_([this] { run(); }) {}

CheckpointWriter::~CheckpointWriter() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, so the worker cannot miss it between testing its condition and
        // going to sleep.
        stopping_ = true;
    }
    wake_.notify_one();
    // Joined before closing, because the worker may still be writting through fd_ while it drains
    // the queue.
    thread_.join();
    close_file();
}

void CheckpointWriter::begin(CheckpointHeader header) {
    {
        std::lock_guard lock(mutex_);
        jobs_.emplace_back(std::move(header));
    }
    wake_.notify_one();
}

void CheckpointWriter::append(CheckpointBatch batch) {
    {
        std::lock_guard lock(mutex_);
        jobs_.emplace_back(std::move(batch));
    }
    wake_.notify_one();
}

void CheckpointWriter::discard() {
    {
        std::lock_guard lock(mutex_);
        jobs_.emplace_back(Discard{});
    }
    wake_.notify_one();
}

void CheckpointWriter::wait_idle() {
    std::unique_lock lock(mutex_);
    // busy_ covers the job already popped: with a single job under way the queue is empty, yet its
    // write is not done.
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void CheckpointWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;  // stopping, and nothing left to do
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        // Released during the disk work, so the owner can queue more without waiting for a flush.
        lock.unlock();
        std::visit([this](auto& j) { carry_out(j); }, job);
        lock.lock();
        busy_ = false;
        if (jobs_.empty()) idle_.notify_all();
    }
}

void CheckpointWriter::carry_out(CheckpointHeader& header) {
    // Closed first, so if starting fails fd_ stays -1 and later batches are dropped instead of
    // joining the previous ride's file.
    close_file();
    warned_ = false;
    const std::string line = checkpoint_header_line(header);
    // The first line lands whole or not at all, like the other files.
    if (auto error = write_file_atomically(file_, line)) {
        warn_once("Could not start the ride checkpoint: " + *error);
        return;
    }
    // With O_APPEND each write goes to the current end, so after a truncation the next batch
    // starts at the cut without a seek.
    fd_ = ::open(file_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd_ < 0) {
        warn_once("Could not open the ride checkpoint: " + system_error_text(errno));
        return;
    }
    good_size_ = line.size();
}

void CheckpointWriter::carry_out(CheckpointBatch& batch) {
    if (fd_ < 0) return;
    const std::string lines = checkpoint_batch_lines(batch);
    std::optional<std::string> error = write_all(fd_, lines);
    if (!error && ::fdatasync(fd_) != 0) error = system_error_text(errno);
    if (error) {
        // A half-written append (a full disk) is cut off again, so the next one still
        // follows a whole line.
        if (::ftruncate(fd_, static_cast<off_t>(good_size_)) != 0) close_file();
        warn_once("Could not write the ride checkpoint: " + *error);
        return;
    }
    // Counts whole appends only: a 100-byte header and a 250-byte batch give 350, and a failed
    // third write is cut back to 350.
    good_size_ += lines.size();
}

void CheckpointWriter::carry_out(Discard) {
    close_file();
    if (::unlink(file_.c_str()) == 0) {
        sync_directory(file_.parent_path());
    } else if (errno != ENOENT) {
        logging::warn(kTarget, "Could not remove the ride checkpoint: {}",
                      system_error_text(errno));
    }
}

void CheckpointWriter::close_file() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    good_size_ = 0;
}

void CheckpointWriter::warn_once(const std::string& what) {
    // Once per ride: a full disk must not fill the log every half minute.
    if (warned_) return;
    warned_ = true;
    logging::warn(kTarget, "{}", what);
}

}  // namespace pelmora::storage
