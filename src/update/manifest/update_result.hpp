// The outcome of one release-manifest check, as handed to the UI thread.
#pragma once

#include <optional>
#include <string>
#include <variant>

namespace pelmora::update {

enum class UpdateReason { BelowMinimum, MarkedRequired, Optional };

struct UpdateOffer {
    std::string version;  // `latest.version` exactly as the manifest writes it
    std::string download_url;
    std::optional<std::string> notes;
    bool required = false;
    UpdateReason reason = UpdateReason::Optional;

    bool operator==(const UpdateOffer&) const = default;
};

struct UpToDate {
    bool operator==(const UpToDate&) const = default;
};
struct Available {
    UpdateOffer offer;  // required is false
    bool operator==(const Available&) const = default;
};
struct Required {
    UpdateOffer offer;  // required is true
    bool operator==(const Required&) const = default;
};
struct Failed {
    std::string message;
    bool operator==(const Failed&) const = default;
};

using UpdateCheckResult = std::variant<UpToDate, Available, Required, Failed>;

// The offer a result carries, if any.
const UpdateOffer* offer_of(const UpdateCheckResult& result);

}  // namespace pelmora::update
