// The help text that --help prints.
#pragma once

#include <string_view>

namespace zoetrix {

std::string_view help_text();

}  // namespace zoetrix
