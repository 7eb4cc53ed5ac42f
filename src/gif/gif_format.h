// Pieces of the GIF format that the merge reads and writes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zoetrix {

inline constexpr std::uint8_t kExtensionIntroducer = 0x21;
inline constexpr std::uint8_t kImageSeparator = 0x2C;
inline constexpr std::uint8_t kTrailer = 0x3B;
inline constexpr std::uint8_t kGraphicControlLabel = 0xF9;

// The packed byte of a logical screen or image descriptor: the flag that a
// colour table follows, and the size field that says how large it is.
inline constexpr std::uint8_t kColourTableFlag = 0x80;
inline constexpr std::uint8_t kSizeFieldMask = 0x07;

// Entries of a colour table whose size field is `size_field` (2 to 256).
constexpr int colour_table_entries(unsigned size_field) {
  return 2 << (size_field & kSizeFieldMask);
}

// A colour table as red, green, blue bytes; `entries` is 0 when there is none.
struct ColourTable {
  std::array<std::uint8_t, 3 * 256> rgb{};
  int entries = 0;

  std::size_t bytes() const { return 3 * static_cast<std::size_t>(entries); }
};

}  // namespace zoetrix
