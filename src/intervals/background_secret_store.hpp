// A Secret Service that never holds up the window: a keyring may sit on a prompt (an unlock
// dialog) for as long as the rider takes, so every call goes to a worker thread of its own.
// The window sees what it stored or looked up at once, and `waiting` while the keyring has
// not answered. Main thread (the worker is internal).
#pragma once

#include "intervals/secret_store.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pelmora::intervals {

class BackgroundSecretStore final : public SecretStore {
  public:
    // `open` runs on the worker (opening the service is a bus call too); nothing from it means
    // no Secret Service, and the keys last for this run only.
    explicit BackgroundSecretStore(std::function<std::unique_ptr<SecretStore>()> open);
    // Returns at once: a call still with the keyring finishes (or not) on its own.
    ~BackgroundSecretStore() override;
    BackgroundSecretStore(const BackgroundSecretStore&) = delete;
    BackgroundSecretStore& operator=(const BackgroundSecretStore&) = delete;

    // True until the keyring is found missing or refuses a key.
    bool persistent() const override;
    // The key once the keyring gave it (or this run stored it); nothing meanwhile, with the
    // question sent.
    std::optional<std::string> lookup(const std::string& profile_id) override;
    // Kept for this run at once and sent to the keyring; a refusal is logged later and makes
    // the store not persistent. Never returns an error itself.
    std::optional<std::string> store(const std::string& profile_id,
                                     const std::string& key) override;
    void remove(const std::string& profile_id) override;
    bool waiting(const std::string& profile_id) const override;
    // `wake` is called on the worker after each call the keyring answered.
    void set_waker(std::function<void()> wake) override;

    struct Shared;

  private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace pelmora::intervals
