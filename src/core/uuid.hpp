// Random (version 4) UUIDs in their 36-character lower-case hyphenated text form, used as
// ids of rider profiles and rides. Any thread.
#pragma once

#include <string>

namespace pelmora::core {

std::string new_uuid_v4();

}  // namespace pelmora::core
