// libFuzzer target: any byte string through the Heart Rate Measurement parser.
#include "devices/parsers/heart_rate_measurement.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto bpm = pelmora::devices::parse_heart_rate({data, size});
    if (bpm && (*bpm < 1 || *bpm > 250)) std::abort();
    return 0;
}
