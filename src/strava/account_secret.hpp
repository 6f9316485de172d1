// What the keyring keeps for a rider's Strava link, as one text: the client secret of the
// rider's own application (empty for the build's) and the tokens. Never written anywhere else.
#pragma once

#include "strava/strava_api.hpp"

#include <optional>
#include <string>

namespace pelmora::strava {

struct AccountSecret {
    std::string client_secret;
    Tokens tokens;
    bool operator==(const AccountSecret&) const = default;
};

std::string secret_text(const AccountSecret& secret);
// Nothing for a text this version did not write.
std::optional<AccountSecret> read_secret_text(const std::string& text);

}  // namespace pelmora::strava
