// The program's version, as the build gives it (CMake's project version).
#pragma once

#include <string_view>

namespace zoetrix {

inline constexpr std::string_view kVersion = ZOETRIX_VERSION;

}  // namespace zoetrix
