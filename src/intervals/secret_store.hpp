// Where each rider's intervals.icu key is kept: the desktop's Secret Service when there is one,
// else memory for this run only. Main thread; open_secret_service's store blocks on the bus
// and is for a worker thread (see background_secret_store.hpp).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace pelmora::intervals {

class SecretStore {
  public:
    virtual ~SecretStore() = default;
    // False for the in-memory store: keys are gone when Torvel closes.
    virtual bool persistent() const = 0;
    virtual std::optional<std::string> lookup(const std::string& profile_id) = 0;
    // The error text when the key could not be kept.
    virtual std::optional<std::string> store(const std::string& profile_id,
                                             const std::string& key) = 0;
    virtual void remove(const std::string& profile_id) = 0;
    // True while a call about this rider's key is still with the keyring.
    virtual bool waiting(const std::string& /*profile_id*/) const { return false; }
    // Called (from any thread) when the keyring answered a call that was waiting.
    virtual void set_waker(std::function<void()> /*wake*/) {}
};

class MemorySecretStore final : public SecretStore {
  public:
    bool persistent() const override { return false; }
    std::optional<std::string> lookup(const std::string& profile_id) override;
    std::optional<std::string> store(const std::string& profile_id,
                                     const std::string& key) override;
    void remove(const std::string& profile_id) override;

  private:
    std::map<std::string, std::string> keys_;
};

// What a store keeps, one item per rider: the intervals.icu key, or the Strava account (its
// tokens and the rider's client secret). Each has its own schema and label in the keyring.
enum class SecretKind { IntervalsKey, StravaAccount };

// The Secret Service on the session bus (libsecret), or nothing when none answers.
std::unique_ptr<SecretStore> open_secret_service(SecretKind kind = SecretKind::IntervalsKey);

// The Secret Service on a worker thread (it may prompt for as long as the rider takes),
// keeping the keys in memory when none answers. Without a known session bus (`session_bus`
// false) the memory store at once: asking would start a bus of its own through X11 that
// outlives Torvel.
std::unique_ptr<SecretStore> open_secret_store(bool session_bus,
                                               SecretKind kind = SecretKind::IntervalsKey);

}  // namespace pelmora::intervals
