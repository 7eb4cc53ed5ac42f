// State shared by the functions that merge one input file into the output.
//
// One `MergeState` serves a whole run: it holds the run settings, what the
// current file's screen and image descriptors said, the colour table read
// last, and the LZW code tracker. Nothing else is global, so independent
// merges (tests, the fuzzer) can run side by side.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace zoetrix {

class Writer;

// gif_ptwo[n] = 2^n: entry pix + 1 is the entry count of a colour table
// whose size field is pix; entry n is the number of roots for an LZW minimum
// code size n.
inline constexpr std::array<std::int32_t, 14> gif_ptwo = {1,   2,   4,   8,    16,   32,   64,
                                                          128, 256, 512, 1024, 2048, 4096, 8192};

// gif_mask[w] keeps the low w bits of the code accumulator.
inline constexpr std::array<std::uint32_t, 14> gif_mask = {0,   1,   3,   7,    15,   31,   63,
                                                           127, 255, 511, 1023, 2047, 4095, 8191};

// The two fields of a screen or image descriptor's packed byte that the
// merge uses: m is the colour-table flag (0 or 0x80), pix the size field.
struct DescriptorFlags {
  std::uint8_t m = 0;
  std::uint8_t pix = 0;
};

struct TableEntry {
  std::uint8_t in_use = 0;  // 1 when the code is defined
  std::int32_t prefix = 0;  // the code this one extends, -1 for a root
};

// The LZW code tracker: the code table and the reading state of one image's
// code stream. The table is reset by the clear code that starts each image.
struct LzwState {
  std::array<TableEntry, 4200> table{};
  // safe[i] is 1 when entry i's prefix chain is known to end at a root within
  // the length limit and cannot change until the next clear: the entry was
  // defined since the last clear as extending a root or another safe entry.
  // Only chains that are not known safe are walked.
  std::array<std::uint8_t, 4200> safe{};
  std::int32_t root_code_size = 0;
  std::int32_t CLEAR = 0;
  std::int32_t EOI = 0;
  std::uint32_t code_size = 0;
  std::int32_t INCSIZE = 0;
  std::uint32_t nextab = 0;
  std::uint32_t bits = 0;
  std::uint32_t num_bits = 0;
  std::int32_t gif_block_size = 0;
};

struct MergeState {
  // Run settings, set by options and read each time a file is merged.
  std::int32_t delay = 50;   // hundredths of a second; negative: none
  std::int32_t transp = -1;  // r | g << 8 | b << 16; negative: none
  std::int32_t disposal = 2;
  std::int32_t repeats = -1;  // loop count; negative: no loop block

  DescriptorFlags gifscrn;                   // the current file's logical screen
  DescriptorFlags gifimage;                  // the current file's first image
  std::int32_t imagec = 0;                   // entries of the current file's global table
  std::array<std::uint8_t, 768> gif_cmap{};  // the colour table read last
  int screen_was_last = 0;

  // The output's global colour table (the first file's), which a frame with
  // no table of its own is drawn with; out_cmapc is 0 when there is none.
  std::array<std::uint8_t, 768> out_cmap{};
  std::int32_t out_cmapc = 0;

  LzwState lzw;

  Writer* log = nullptr;             // where warnings go (standard error)
  std::vector<std::uint8_t> in_buf;  // read buffer for input files
};

}  // namespace zoetrix
