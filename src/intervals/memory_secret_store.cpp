/*
 * Keeps keys in a map that is gone with the store, and chooses between that store and the
 * background one.
 */
#include "intervals/background_secret_store.hpp"
#include "intervals/secret_store.hpp"

namespace pelmora::intervals {

std::optional<std::string> MemorySecretStore::lookup(const std::string& profile_id) {
    const auto it = keys_.find(profile_id);
    if (it == keys_.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> MemorySecretStore::store(const std::string& profile_id,
                                                    const std::string& key) {
    // Replaces an earlier key; the empty result means there was no error.
    keys_[profile_id] = key;
    return std::nullopt;
}

void MemorySecretStore::remove(const std::string& profile_id) {
    keys_.erase(profile_id);
}

std::unique_ptr<SecretStore> open_secret_store(bool session_bus, SecretKind kind) {
    if (!session_bus) return std::make_unique<MemorySecretStore>();
    // The lambda holds its own copy of kind, so it can run after this function has returned.
    return std::make_unique<BackgroundSecretStore>([kind] { return open_secret_service(kind); });
}

}  // namespace pelmora::intervals
