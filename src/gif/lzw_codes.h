// What the LZW code tracker and its in-order fast path share: the size of
// the code table, what is known of each entry, how codes are recorded for
// tests, and how bytes are loaded.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zoetrix {

// The largest LZW minimum code size the tracker takes: 12 bits, whose codes
// are read 13 bits wide.
inline constexpr int kMaxMinimumCodeSize = 12;

// The codes of 12 bits, which the table's entries are.
inline constexpr std::uint32_t kLzwCodes = 4096;
// The highest index a new table entry can get. A table whose entries are all
// in use defines nothing until the next clear, whatever filled it (with a
// minimum code size of 12 the roots alone do).
inline constexpr std::uint32_t kLastEntry = kLzwCodes - 1;
// The highest code the tracker takes without complaint (higher ones can come
// only from 13-bit streams, with a minimum code size of 12), and so the size
// of its table.
inline constexpr std::uint32_t kMaxCode = kLzwCodes + 4;
inline constexpr std::uint32_t kTableSize = kMaxCode + 1;
// Codes grow no wider than this, but for those of a minimum code size of 12.
inline constexpr std::uint32_t kMaxWidth = 12;

// What is known of each entry: kDefined when it is in use; kSafe when its
// prefix chain is known to end at a root within the length limit and cannot
// change until the next clear (it was defined since the last clear as
// extending a root or another safe entry). Only chains that are not known
// safe are walked.
inline constexpr std::uint8_t kDefined = 1;
inline constexpr std::uint8_t kSafe = 2;

// One code as the tracker read it, for tests that compare it with a decoder.
struct TracedCode {
  std::uint32_t code;
  std::uint32_t width;  // bits it was read with
};

// Records nothing: the tracker as the program runs it.
struct NoTrace {
  void operator()(std::uint32_t, std::uint32_t) const {}
};

// Records every code taken, for tests.
struct CodeRecorder {
  std::vector<TracedCode>* codes;
  void operator()(std::uint32_t code, std::uint32_t width) const {
    codes->push_back({code, width});
  }
};

// The 8 bytes at `p` as a number, the first byte lowest: the GIF bit order.
inline std::uint64_t load_le64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

}  // namespace zoetrix
