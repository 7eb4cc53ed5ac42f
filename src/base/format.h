// printf-style formatting into a string, for messages.
#pragma once

#include <string>

// The checks of printf formats as the C library reads them: with mingw-w64
// that is its own GNU-style printf, which knows %zu.
#ifdef __MINGW_PRINTF_FORMAT
#define ZOETRIX_PRINTF_STYLE __MINGW_PRINTF_FORMAT
#else
#define ZOETRIX_PRINTF_STYLE printf
#endif

namespace zoetrix {

std::string format(const char* fmt, ...) __attribute__((format(ZOETRIX_PRINTF_STYLE, 1, 2)));

}  // namespace zoetrix
