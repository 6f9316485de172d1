// libFuzzer target: any byte string through the Cycling Power Measurement parser, and each
// crank sample it yields through the cadence estimator.
#include "devices/parsers/crank_cadence.hpp"
#include "devices/parsers/cycling_power_measurement.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parsed = pelmora::devices::parse_cycling_power({data, size});
    if (size < 4 && parsed) std::abort();
    if (parsed && parsed->power_w && *parsed->power_w > 3000) std::abort();
    // Feed every 4-byte window as a crank sample: the estimator never yields 0 or above 250.
    pelmora::devices::CrankCadenceState state;
    for (std::size_t i = 0; i + 4 <= size; i += 4) {
        const auto rpm = pelmora::devices::update_crank_cadence(
            state, {static_cast<std::uint16_t>(data[i] | data[i + 1] << 8),
                    static_cast<std::uint16_t>(data[i + 2] | data[i + 3] << 8)});
        if (rpm && (*rpm <= 0.0f || *rpm > 250.0f)) std::abort();
    }
    return 0;
}
