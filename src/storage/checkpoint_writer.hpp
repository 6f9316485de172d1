// Writes a ride's checkpoint file on a thread of its own, so the frame never waits for the
// disk. The owner (the main thread) asks; the asks return at once and are carried out in the
// order given. Destroying the writer carries out what was asked, then stops the thread.
#pragma once

#include "storage/ride_checkpoint.hpp"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <variant>

namespace pelmora::storage {

class CheckpointWriter {
  public:
    explicit CheckpointWriter(std::filesystem::path file);
    ~CheckpointWriter();
    CheckpointWriter(const CheckpointWriter&) = delete;
    CheckpointWriter& operator=(const CheckpointWriter&) = delete;

    // A new ride: the file is replaced by one holding just the header.
    void begin(CheckpointHeader header);
    // One checkpoint, appended and flushed to disk.
    void append(CheckpointBatch batch);
    // The ride is stored (or not worth storing): the file goes.
    void discard();

    // Blocks until everything asked so far is done. Tests and shutdown.
    void wait_idle();

  private:
    struct Discard {};
    using Job = std::variant<CheckpointHeader, CheckpointBatch, Discard>;

    void run();
    void carry_out(CheckpointHeader& header);
    void carry_out(CheckpointBatch& batch);
    void carry_out(Discard);
    void close_file();
    void warn_once(const std::string& what);

    const std::filesystem::path file_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Job> jobs_;
    bool busy_ = false;
    bool stopping_ = false;

    // Worker thread only.
    int fd_ = -1;
    std::uint64_t good_size_ = 0;  // the file's length after the last whole append
    bool warned_ = false;

    std::thread thread_;  // last: starts once everything above exists
};

}  // namespace pelmora::storage
