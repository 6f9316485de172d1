/*
 * Reads the outage list one comma-separated entry at a time and gives up at the first bad one, so
 * a caller gets the whole plan or an error, not a part of it.
 */
#include "devices/central/sim/sim_outages.hpp"

#include "devices/central/sim/sim_world.hpp"

#include <charconv>
#include <optional>

namespace pelmora::devices::central::sim {

namespace {

// from_chars takes no sign or leading space and may stop early, so the end check is what turns
// down "1.5" or "90s".
std::optional<std::chrono::seconds> seconds(std::string_view text) {
    unsigned value = 0;
    const auto* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return std::chrono::seconds(value);
}

}  // namespace

Result<std::vector<SimOutagePlan>> parse_sim_outages(std::string_view text) {
    std::vector<SimOutagePlan> out;
    if (text.empty()) return out;
    for (;;) {
        const auto comma = text.find(',');
        const std::string_view entry = text.substr(0, comma);
        const auto at = entry.find('@');
        const auto plus = entry.find('+', at == std::string_view::npos ? 0 : at);
        const auto bad = Failure{"Bad simulated outage \"" + std::string(entry) +
                                 "\" (expected trainer@<s>+<s> or hr@<s>+<s>)"};
        if (at == std::string_view::npos || plus == std::string_view::npos) return bad;
        // In "trainer@90+4" the marks stand at 7 and 10, which cuts out "90" and "4".
        const std::string_view role = entry.substr(0, at);
        const auto from = seconds(entry.substr(at + 1, plus - at - 1));
        const auto length = seconds(entry.substr(plus + 1));
        if (!from || !length || (role != "trainer" && role != "hr")) return bad;
        out.push_back({role == "trainer" ? kSimTrainerId : kSimHeartRateId, *from, *length});
        // A trailing comma leaves an empty entry for the next round, which is rejected.
        if (comma == std::string_view::npos) break;
        text = text.substr(comma + 1);
    }
    return out;
}

}  // namespace pelmora::devices::central::sim
