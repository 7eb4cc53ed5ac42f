// Following a stream in order, many codes at a time: the tracker's fast path.
//
// Between two clears an in-order stream defines one entry per code, in
// order: the code read when entry N is next defines entry N as extending the
// code before it. So nothing needs searching. A code is taken when it names
// an entry already defined or the one about to be defined and is neither the
// clear nor the end code; taking it writes that entry, and its length: one
// pixel more than the code before it stands for. Between the entries at
// which the width grows, every code has the same width, so a run of codes
// lies at bit offsets known in advance.
//
// This part of the tracker works on bytes in memory only: it follows codes for
// as long as they are in order, the width cannot change and the bytes are
// buffered, and leaves the rest (clears, first codes, width changes, streams
// out of order, the edge of the buffer) to the tracker's general path.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gif/lzw_codes.h"

namespace zoetrix {

// A stretch of an in-order stream in memory and the table it writes.
//
// Positions are bit offsets from `data`, counted the GIF way: bit 0 is the
// low bit of data[0], bit 8 the low bit of data[1]. `block_end` and
// `buffer_end` are byte offsets from `data`.
struct InOrderRun {
  const std::uint8_t* data;
  std::uint64_t pos;       // the first bit of the next code
  std::size_t block_end;   // just past the current sub-block's last byte
  std::size_t buffer_end;  // just past the last byte buffered
  std::uint8_t* state;     // the tracker's table
  std::int32_t* prefix;
  std::uint32_t* length;
  std::uint32_t next;  // the entry the next code defines
  std::int32_t prev;   // the code before it, which that entry extends
  std::uint32_t width;
  std::uint32_t stable_below;  // entries below this do not change the width
  std::uint32_t clear_code;    // the end code is the one after it
  std::uint64_t pixels = 0;    // the pixels of the codes followed, added up
};

// Follows codes for as long as the run allows (see above), crossing from one
// sub-block into the next. With `eight_at_a_time` eight codes at a time where
// they fit, which needs a CPU with AVX2 or a WebAssembly build with SIMD128
// (see eight_at_a_time_available).
template <class Trace>
void follow_in_order_run(InOrderRun& run, bool eight_at_a_time, const Trace& trace);

// Whether this CPU and this build can unpack eight codes at a time: an
// x86-64 CPU with AVX2, or a WebAssembly module built with SIMD128 (which
// runs only where the engine has it).
bool eight_at_a_time_available();

}  // namespace zoetrix
