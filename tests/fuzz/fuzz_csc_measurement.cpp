// libFuzzer target: any byte string through the CSC Measurement parser.
#include "devices/parsers/csc_measurement.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)pelmora::devices::parse_csc_measurement({data, size});
    return 0;
}
