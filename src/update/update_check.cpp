#include "update/update_check.hpp"

namespace pelmora::update {

const UpdateOffer* offer_of(const UpdateCheckResult& result) {
    if (auto* a = std::get_if<Available>(&result)) return &a->offer;
    if (auto* r = std::get_if<Required>(&result)) return &r->offer;
    return nullptr;
}

UpdateCheckResult check_for_update(const std::string& /*current_version*/) {
    // The manifest client is not part of this build yet.
    return Failed{"Update check is not available in this build"};
}

}  // namespace pelmora::update
