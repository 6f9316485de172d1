// The FIT course reader on hostile bytes: the input as a whole file, and as the messages of a
// file with a good header and checksum (random bytes almost never carry a right checksum).
#include "core/route/route_profile.hpp"
#include "storage/fit/fit_writer.hpp"
#include "storage/routes/route_file.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

void ride_it(std::string_view bytes) {
    if (auto route = pelmora::storage::parse_route(bytes, "fuzz.fit")) {
        const auto profile = pelmora::core::make_profile(*route);
        (void)profile.ascent_from(route->length_m() / 3);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    ride_it(input);
    std::string file = {14, 0x20, 0x08, 0x08};
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<char>((size >> (8 * i)) & 0xFF));
    file += ".FIT";
    file += std::string(2, '\0');
    file += input;
    const std::uint16_t crc = pelmora::storage::fit::crc16(file);
    file.push_back(static_cast<char>(crc & 0xFF));
    file.push_back(static_cast<char>(crc >> 8));
    ride_it(file);
    return 0;
}
