/*
 * Answers with a constant false; no health store is consulted.
 */
#include "health/bridge.hpp"

namespace pelmora::health {

bool bridge_is_available() {
    return false;
}

}  // namespace pelmora::health
