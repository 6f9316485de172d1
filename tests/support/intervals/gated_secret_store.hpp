// A keyring that holds every call until the test lets it answer, as one showing an unlock
// prompt would; behind it, the keys in memory.
#pragma once

#include "intervals/secret_store.hpp"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace pelmora::testing {

// A latch that opens once and stays open: it releases the calls already waiting, and later ones
// pass straight through.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened_cv;
    bool open = false;
    std::atomic<int> calls{0};
    void let_through() {
        std::lock_guard lock(mutex);
        open = true;
        opened_cv.notify_all();
    }
    void pass() {
        // Counted before the wait, so a test can see that a call has arrived while it is still
        // held.
        ++calls;
        std::unique_lock lock(mutex);
        opened_cv.wait(lock, [this] { return open; });
    }
};

// Shares ownership of the gate with the test, so either may go first. Lookups, stores and removals
// wait at the gate, while `persistent` answers at once.
class GatedStore final : public intervals::SecretStore {
  public:
    GatedStore(std::shared_ptr<Gate> gate, std::optional<std::string> refusal)
        : gate_(std::move(gate)), refusal_(std::move(refusal)) {}
    bool persistent() const override { return true; }
    std::optional<std::string> lookup(const std::string& id) override {
        gate_->pass();
        return keys_.lookup(id);
    }
    std::optional<std::string> store(const std::string& id, const std::string& key) override {
        gate_->pass();
        // The refusal also waits for the gate, and the refused key is not stored.
        if (refusal_) return refusal_;
        return keys_.store(id, key);
    }
    void remove(const std::string& id) override {
        gate_->pass();
        keys_.remove(id);
    }
    // Public so that a test can set or read keys directly, without waiting or being counted.
    intervals::MemorySecretStore keys_;

  private:
    std::shared_ptr<Gate> gate_;
    std::optional<std::string> refusal_;
};

}  // namespace pelmora::testing
