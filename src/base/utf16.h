// UTF-8 inside the program, UTF-16 where Windows wants it.
//
// Both directions carry every 16-bit string: a lone surrogate, which Windows
// allows in file names, travels as the three bytes UTF-8 would give its code
// unit (the "WTF-8" form) and comes back unchanged, so any name that
// Windows hands over can be opened again.
#pragma once

#include <string>
#include <string_view>

namespace zoetrix {

std::string utf16_to_utf8(std::u16string_view text);

// Bytes that are not UTF-8 become U+FFFD, one for each such byte.
std::u16string utf8_to_utf16(std::string_view text);

// Whether `text` is UTF-8 as utf16_to_utf8 writes it (lone surrogates
// allowed).
bool is_utf8(std::string_view text);

}  // namespace zoetrix
