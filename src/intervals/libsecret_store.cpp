// The keys as Secret Service items (libsecret), one per rider, found by the rider's profile id.
#include "core/logging.hpp"
#include "intervals/secret_store.hpp"

#include <libsecret/secret.h>

namespace pelmora::intervals {
namespace {

// Zero-filling matters: the attribute list ends at the first entry without a name, here the one
// after profile_id. The schema keeps the name pointer itself, so callers must pass text that lives
// as long as the schema, such as a literal.
SecretSchema make_schema(const char* name) {
    SecretSchema made{};
    made.name = name;
    // Without flags the schema's name takes part in matching, so both kinds can use the same
    // profile_id without finding each other's items.
    made.flags = SECRET_SCHEMA_NONE;
    made.attributes[0] = {"profile_id", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return made;
}

// The schemas are function statics, built once even with several threads, so the returned pointers
// stay valid.
const SecretSchema* key_schema(SecretKind kind) {
    static const SecretSchema intervals = make_schema("org.torvel.Torvel.IntervalsKey");
    static const SecretSchema strava = make_schema("org.torvel.Torvel.StravaAccount");
    return kind == SecretKind::StravaAccount ? &strava : &intervals;
}

const char* label_of(SecretKind kind) {
    return kind == SecretKind::StravaAccount ? "Torvel: Strava account"
                                             : "Torvel: intervals.icu API key";
}

const char* what_of(SecretKind kind) {
    return kind == SecretKind::StravaAccount ? "the Strava account" : "the intervals.icu key";
}

// Takes over the error and frees it, so the caller must not touch it afterwards. A null error
// reads as "unknown".
std::string take_message(GError* error) {
    std::string text = error != nullptr && error->message != nullptr ? error->message : "unknown";
    if (error != nullptr) g_error_free(error);
    return text;
}

class LibsecretStore final : public SecretStore {
  public:
    explicit LibsecretStore(SecretKind kind) : kind_(kind) {}
    bool persistent() const override { return true; }

    std::optional<std::string> lookup(const std::string& profile_id) override {
        GError* error = nullptr;
        // The attributes follow as name and value pairs matching the schema, ended by nullptr.
        gchar* password = secret_password_lookup_sync(key_schema(kind_), nullptr, &error,
                                                      "profile_id", profile_id.c_str(), nullptr);
        if (error != nullptr) {
            log_warn(std::string("Could not read ") + what_of(kind_) +
                     " from the keyring: " + take_message(error));
            return std::nullopt;
        }
        // No error and no password means nothing is stored for this rider, which is not worth a
        // warning.
        if (password == nullptr) return std::nullopt;
        // Copied first, because libsecret's buffer must be released with its own function.
        std::string key = password;
        secret_password_free(password);
        return key;
    }

    std::optional<std::string> store(const std::string& profile_id,
                                     const std::string& key) override {
        GError* error = nullptr;
        // An item with the same attributes is replaced, which keeps one per rider and kind.
        const gboolean ok = secret_password_store_sync(
            key_schema(kind_), SECRET_COLLECTION_DEFAULT, label_of(kind_), key.c_str(), nullptr,
            &error, "profile_id", profile_id.c_str(), nullptr);
        if (!ok || error != nullptr) return take_message(error);
        return std::nullopt;
    }

    void remove(const std::string& profile_id) override {
        GError* error = nullptr;
        secret_password_clear_sync(key_schema(kind_), nullptr, &error, "profile_id",
                                   profile_id.c_str(), nullptr);
        // The return value is not used because it is also false when there was nothing to remove;
        // only error marks a failure.
        if (error != nullptr) {
            log_warn(std::string("Could not remove ") + what_of(kind_) +
                     " from the keyring: " + take_message(error));
        }
    }

  private:
    SecretKind kind_;
    static void log_warn(const std::string& text) {
        logging::warn("pelmora::intervals::secret_store", "{}", text);
    }
};

}  // namespace

std::unique_ptr<SecretStore> open_secret_service(SecretKind kind) {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (service == nullptr || error != nullptr) {
        if (error != nullptr) g_error_free(error);
        return nullptr;
    }
    // A bus without a Secret Service answers the first real call with an error.
    GError* probe = nullptr;
    // Only whether probe gets set counts here; a password that happens to be found is freed
    // unread.
    gchar* found =
        secret_password_lookup_sync(key_schema(kind), nullptr, &probe, "profile_id", "", nullptr);
    // The store keeps no service object, as its password calls find the service themselves.
    g_object_unref(service);
    if (found != nullptr) secret_password_free(found);
    if (probe != nullptr) {
        g_error_free(probe);
        return nullptr;
    }
    return std::make_unique<LibsecretStore>(kind);
}

}  // namespace pelmora::intervals
