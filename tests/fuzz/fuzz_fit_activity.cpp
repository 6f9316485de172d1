// The FIT activity reader on hostile bytes: the input as a whole file, and the input as the
// messages of a file with a good header and checksum (random bytes almost never carry a
// right checksum, and the messages are where the reader's work is).
#include "storage/fit/activity_reader.hpp"
#include "storage/fit/fit_writer.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pelmora::storage::fit;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (auto activity = read_activity(input)) (void)riding_seconds(*activity);

    std::string file = {14, 0x20, 0x08, 0x08};
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<char>((size >> (8 * i)) & 0xFF));
    file += ".FIT";
    file += std::string(2, '\0');  // no header checksum
    file += input;
    const std::uint16_t crc = crc16(file);
    file.push_back(static_cast<char>(crc & 0xFF));
    file.push_back(static_cast<char>(crc >> 8));
    if (auto activity = read_activity(file)) (void)riding_seconds(*activity);
    return 0;
}
