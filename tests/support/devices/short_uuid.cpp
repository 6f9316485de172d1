/*
 * Passes the 16-bit number to the UUID type's own conversion.
 */
#include "support/devices/short_uuid.hpp"

namespace pelmora::devices::testing {

central::Uuid u(std::uint16_t assigned) {
    return central::Uuid::from_u16(assigned);
}

}  // namespace pelmora::devices::testing
