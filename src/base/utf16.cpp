/*
 * Converts text between UTF-16 and UTF-8 and checks UTF-8. A shared decoder reads one code point
 * at a time and rejects malformed, overlong or out-of-range sequences but accepts surrogates. The
 * conversion to UTF-16 turns each rejected byte into U+FFFD. The conversion to UTF-8 joins only
 * well-formed surrogate pairs and encodes a lone surrogate on its own.
 */
#include "base/utf16.h"

namespace zoetrix {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool is_high_surrogate(char32_t u) {
  return u >= 0xD800 && u <= 0xDBFF;
}

bool is_low_surrogate(char32_t u) {
  return u >= 0xDC00 && u <= 0xDFFF;
}

// A lone surrogate, below 0x10000, takes the three-byte branch, which gives the WTF-8 form.
void append_utf8(char32_t c, std::string& out) {
  const auto byte = [&](char32_t b) { out.push_back(static_cast<char>(b)); };
  if (c < 0x80) {
    byte(c);
  } else if (c < 0x800) {
    byte(0xC0 | c >> 6);
    byte(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    byte(0xE0 | c >> 12);
    byte(0x80 | (c >> 6 & 0x3F));
    byte(0x80 | (c & 0x3F));
  } else {
    byte(0xF0 | c >> 18);
    byte(0x80 | (c >> 12 & 0x3F));
    byte(0x80 | (c >> 6 & 0x3F));
    byte(0x80 | (c & 0x3F));
  }
}

void append_utf16(char32_t c, std::u16string& out) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
    return;
  }
  // For U+1F600, c becomes 0xF600, giving 0xD83D then 0xDE00.
  c -= 0x10000;
  out.push_back(static_cast<char16_t>(0xD800 | c >> 10));
  out.push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
}

// The code point of the UTF-8 sequence at `at` in `s`, moving `at` past it;
// nothing for a byte that starts no well-formed sequence (`at` moves by one).
// Surrogate code points are taken, so that lone ones come back.
bool next_code_point(std::string_view s, std::size_t& at, char32_t& c) {
  const auto lead = static_cast<unsigned char>(s[at]);
  // Continuation bytes 0x80–0xBF, the overlong leads 0xC0 and 0xC1, and leads from 0xF5 up get
  // length 0.
  std::size_t length = lead < 0x80                   ? 1
                       : lead >= 0xC2 && lead < 0xE0 ? 2
                       : lead >= 0xE0 && lead < 0xF0 ? 3
                       : lead >= 0xF0 && lead < 0xF5 ? 4
                                                     : 0;
  if (length == 0 || at + length > s.size()) {
    ++at;
    return false;
  }
  // The mask keeps the lead's payload bits: for E2 82 AC it keeps 0x2, and the loop builds 0x20AC.
  c = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(s[at + i]);
    if ((next & 0xC0) != 0x80) {
      ++at;
      return false;
    }
    c = c << 6 | (next & 0x3F);
  }
  // Overlong forms and code points past U+10FFFF are no UTF-8.
  constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
  // E0 80 80 decodes to 0, below 0x800, so it is refused as overlong.
  if (c < kLeast[length] || c > 0x10FFFF) {
    ++at;
    return false;
  }
  at += length;
  return true;
}

}  // namespace

std::string utf16_to_utf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // A high surrogate joins only a following low one: D83D DE00 gives 0x10000 + (0x3D << 10) +
    // 0x200 = 0x1F600.
    if (is_high_surrogate(c) && i + 1 < text.size() && is_low_surrogate(text[i + 1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    append_utf8(c, out);
  }
  return out;
}

std::u16string utf8_to_utf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    char32_t c = kReplacement;
    // A failed decode may leave c partly built, so it is set back to U+FFFD.
    if (!next_code_point(text, at, c)) c = kReplacement;
    append_utf16(c, out);
  }
  return out;
}

bool is_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    char32_t c = 0;
    if (!next_code_point(text, at, c)) return false;
  }
  return true;
}

}  // namespace zoetrix
