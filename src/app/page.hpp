// The pages of the window. The identifiers double as the companion's `screen` values.
#pragma once

#include <string_view>

namespace pelmora::app {

enum class Page { welcome, ride_setup, riding, history, profile, settings };

std::string_view page_id(Page page);

}  // namespace pelmora::app
