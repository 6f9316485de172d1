// Differential fuzzing of the quick workout reader: whatever it accepts, expat must accept
// too and read the same document from it.
#include "storage/zwo_plain_reader.hpp"
#include "storage/zwo_reader.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view xml(reinterpret_cast<const char*>(data), size);
    const auto plain = pelmora::storage::read_plain_zwo(xml);
    if (!plain) return 0;
    static pelmora::storage::ZwoReader reader;
    const auto full = reader.parse_with_expat(xml);
    const auto* doc = std::get_if<pelmora::storage::ZwoDocument>(&full);
    if (!doc || !(*doc == *plain)) __builtin_trap();
    return 0;
}
