// printf-style formatting into a string, for messages.
#pragma once

#include <string>

namespace zoetrix {

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace zoetrix
