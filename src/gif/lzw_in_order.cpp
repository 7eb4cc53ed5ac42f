// Taking the codes of an in-order stream from memory, one or eight at a time.
//
// One code at a time: load the 8 bytes at the code's first byte, shift and
// mask, compare, write the entry. Eight at a time (AVX2, or SIMD128 in
// WebAssembly): eight codes of w bits fill exactly w bytes, so from a group's
// first byte each code's first bit lies at a fixed offset. A byte shuffle
// gives each 32-bit lane the four bytes its code starts in, a shift and a
// mask bring the code to the bottom, one compare against the entries the
// codes may name and one against the clear and end codes (as a pair) check
// all eight, and stores write their entries. A group with a code that does
// not belong is left to the code at a time path, which stops at exactly that
// code.
//
// Pixels: each entry's length (the pixels it stands for) is its prefix's
// plus one, so taking a code writes the length of the entry it defines and
// adds the length of the entry it names to the pixels drawn. The lengths are
// loaded from and stored to the table one code at a time, also for a group
// taken eight at a time: on the AMD EPYC (Zen 3) this was measured on, a
// gather of eight lengths (with the groups whose codes name entries of their
// own group, one in seven of a photo's, worked out apart) cost more than
// eight loads. The lengths are 32 bits each: loads and stores of 16 bits
// made a run of one colour 2.5 times as slow.
//
// Sub-blocks: the codes run on across the length byte that starts each
// sub-block. A code or group that spans one is read from the bytes on both
// sides of it, the length byte left out: the bytes before it from one load,
// the bytes after it from a load one byte further on.
//
// Every load stays inside the buffered bytes; bits past the end of the
// current sub-block are never used.

#include "gif/lzw_in_order.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <type_traits>

// Eight codes at a time: with AVX2 on x86-64, chosen when the program runs
// (the functions that use it are built for it, whatever the rest is built
// for); with SIMD128 in WebAssembly, where a module built with it runs only
// on an engine that has it.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZOETRIX_HAVE_VECTOR 1
#define ZOETRIX_HAVE_AVX2 1
#define ZOETRIX_VECTOR_CODE [[gnu::target("avx2")]]
#include <immintrin.h>
#elif defined(__wasm_simd128__)
#define ZOETRIX_HAVE_VECTOR 1
#define ZOETRIX_HAVE_AVX2 0
#define ZOETRIX_VECTOR_CODE
#include <wasm_simd128.h>
#else
#define ZOETRIX_HAVE_VECTOR 0
#define ZOETRIX_HAVE_AVX2 0
#endif

namespace zoetrix {
namespace {

constexpr std::uint8_t kDefinedSafe = kDefined | kSafe;

// The number of bits in `bytes` bytes.
constexpr std::uint64_t bit_count(std::size_t bytes) {
  return 8 * static_cast<std::uint64_t>(bytes);
}

// Codes or groups of `span` bits that start below this bit lie inside the
// current sub-block, with `load` bytes buffered from their first byte.
std::uint64_t inside_end(std::size_t block_end, std::size_t buffer_end, std::uint64_t span,
                         std::size_t load) {
  if (bit_count(block_end) < span || buffer_end < load) return 0;
  return std::min(bit_count(block_end) - span + 1, bit_count(buffer_end - load + 1));
}

// Where the sub-block after the current one ends, when `span` bits at `pos`
// run over the current one's end into it and their bytes are buffered
// (`load` bytes from the first, and one more for the length byte); 0 when
// they do not, or run on past it, or it is the terminator.
std::size_t across_into_next(const std::uint8_t* data, std::uint64_t pos, std::uint64_t span,
                             std::size_t block_end, std::size_t buffer_end, std::size_t load) {
  const std::size_t at = static_cast<std::size_t>(pos / 8);
  if (pos + span <= bit_count(block_end) || at + load + 1 > buffer_end) return 0;
  const std::size_t length = data[block_end];
  if (pos % 8 + span > bit_count(block_end - at + length)) return 0;
  return block_end + 1 + length;
}

// Where a run stands after the codes followed: the next code's first bit, the
// end of its sub-block, the entry it defines and the code before it.
void stand_at(InOrderRun& run, std::uint64_t pos, std::size_t block_end, std::uint32_t next,
              std::int32_t prev) {
  run.pos = pos;
  run.block_end = block_end;
  run.next = next;
  run.prev = prev;
}

// Follows up to `limit` codes one at a time, while each is in order, the
// width cannot change and its bytes are buffered. The codes inside a sub-block go
// through a loop of their own; the code that spans a length byte is put
// together from both sides of it.
template <class Trace>
void follow_one_at_a_time(InOrderRun& run, std::uint32_t limit, const Trace& trace) {
  const std::uint32_t width = run.width;
  const std::uint32_t mask = (std::uint32_t{1} << width) - 1;
  const std::uint32_t last = std::min(run.stable_below, run.next + limit);
  // Locals all: a store through the byte pointer `state` may alias any member.
  const std::uint8_t* const data = run.data;
  std::uint8_t* const state = run.state;
  std::int32_t* const prefix = run.prefix;
  std::uint32_t* const length = run.length;
  const std::uint32_t clear_code = run.clear_code;
  const std::size_t buffer_end = run.buffer_end;
  std::size_t block_end = run.block_end;
  std::uint64_t pos = run.pos;
  std::uint32_t next = run.next;
  std::int32_t prev = run.prev;
  std::uint32_t prev_length = length[static_cast<std::uint32_t>(prev)];
  std::uint64_t pixels = 0;
  // Defines the entry for the code in the low bits of `word`; false, with
  // nothing written, when the code is not in order.
  const auto accept = [&](std::uint64_t word) {
    const std::uint32_t code = static_cast<std::uint32_t>(word) & mask;
    if (code > next || code - clear_code < 2) return false;
    trace(code, width);
    state[next] = kDefinedSafe;
    length[next] = prev_length + 1;
    prefix[next++] = prev;
    prev = static_cast<std::int32_t>(code);
    prev_length = length[code];  // the entry just defined, when the code names it
    pixels += prev_length;
    return true;
  };

  while (next < last) {
    // The codes inside the sub-block.
    const std::uint64_t inside = inside_end(block_end, buffer_end, width, 8);
    if (pos < inside) {
      const std::uint64_t by_bits = (inside - pos - 1) / width + 1;
      const std::uint32_t stop =
          next + static_cast<std::uint32_t>(std::min<std::uint64_t>(by_bits, last - next));
      while (next < stop && accept(load_le64(data + pos / 8) >> (pos % 8)))
        pos += width;
      if (next < stop || next == last) break;
    }
    // The code across the next length byte: the bytes before it, then those
    // after it.
    const std::size_t crossed_end = across_into_next(data, pos, width, block_end, buffer_end, 8);
    if (crossed_end == 0) break;
    const std::size_t at = static_cast<std::size_t>(pos / 8);
    const std::uint64_t before = (std::uint64_t{1} << bit_count(block_end - at)) - 1;
    if (!accept(((load_le64(data + at) & before) | (load_le64(data + at + 1) & ~before)) >>
                (pos % 8)))
      break;
    pos += width + 8;
    block_end = crossed_end;
  }
  stand_at(run, pos, block_end, next, prev);
  run.pixels += pixels;
}

#if ZOETRIX_HAVE_VECTOR

// The lengths of the entries a group of eight codes defines, and the pixels
// of its codes.
struct GroupLengths {
  explicit GroupLengths(std::uint32_t before) : last(before) {}

  // Entry `next` + i is one longer than code i - 1 (the code before the
  // group for the first); then code i adds the length of the entry it
  // names, which may be one the group has just defined.
  void define(const std::uint32_t (&codes)[8], std::uint32_t* length, std::uint32_t next) {
    for (std::uint32_t i = 0; i < 8; ++i) {
      length[next + i] = last + 1;
      last = length[codes[i]];
      pixels += last;
    }
  }

  std::uint32_t last;  // the length of the last code taken
  std::uint64_t pixels = 0;
};

// Where the eight codes of a group of `width` bits lie in its first 16 bytes:
// lane i's code starts at bit i * width, in the byte `shuffle` gives the
// lane's low byte, `shift` bits up (plus the group's own bit offset).
struct GroupLayout {
  std::array<std::uint8_t, 32> shuffle;
  std::array<std::uint32_t, 8> shift;
};

constexpr GroupLayout group_layout(std::uint32_t width) {
  GroupLayout g{};
  for (std::uint32_t lane = 0; lane < 8; ++lane) {
    const std::uint32_t first_bit = lane * width;
    // Bytes 4i to 4i + 3 fill lane i. The byte shuffles work on 16 bytes at
    // a time (AVX2 within each half of a 32-byte register, which holds the
    // group twice), so the indices are byte offsets in the group.
    for (std::uint32_t k = 0; k < 4; ++k)
      g.shuffle[4 * lane + k] = static_cast<std::uint8_t>(first_bit / 8 + k);
    g.shift[lane] = first_bit % 8;
  }
  return g;
}

// Indexed by width, 1 to 13. The furthest a code reaches is bit 7 (the
// group's offset) + 7 * 13 + 13 of the 16 bytes, and 7 + 7 + 13 bits of its
// lane.
constexpr std::array<GroupLayout, 14> kGroupLayouts = [] {
  std::array<GroupLayout, 14> layouts{};
  for (std::uint32_t width = 1; width < layouts.size(); ++width)
    layouts[width] = group_layout(width);
  return layouts;
}();

constexpr std::uint64_t kEightDefined = 0x0101010101010101u * kDefinedSafe;

#if ZOETRIX_HAVE_AVX2

// Eight codes in the eight 32-bit lanes of one AVX2 register.
class EightCodes {
 public:
  using Bytes = __m128i;

  // For groups of `run.width` bits whose first code starts at bit `run.pos %
  // 8` of the group's first byte and defines entry `run.next`.
  ZOETRIX_VECTOR_CODE explicit EightCodes(const InOrderRun& run)
      : width_(run.width),
        shuffle_(load(kGroupLayouts[run.width].shuffle.data())),
        shift_(_mm256_add_epi32(load(kGroupLayouts[run.width].shift.data()),
                                _mm256_set1_epi32(static_cast<int>(run.pos % 8)))),
        mask_(_mm256_set1_epi32(static_cast<int>((std::uint32_t{1} << run.width) - 1))),
        clear_pair_(_mm256_set1_epi32(static_cast<int>(run.clear_code / 2))),
        named_(_mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(run.next)),
                                _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7))),
        prev_(_mm256_set1_epi32(run.prev)),
        lengths_(run.length[static_cast<std::uint32_t>(run.prev)]) {}

  ZOETRIX_VECTOR_CODE static Bytes bytes_at(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }

  // The 16 bytes from `p` with the length byte `before` bytes on left out:
  // those before it from one load, those after it from a load one byte on.
  ZOETRIX_VECTOR_CODE static Bytes bytes_across(const std::uint8_t* p, std::size_t before) {
    const __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i first = _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(before)), index);
    return _mm_blendv_epi8(bytes_at(p + 1), bytes_at(p), first);
  }

  // Accepts the group whose 16 bytes are `bytes`, defining entries `next` to
  // `next` + 7; false, with nothing written, when a code is not in order.
  // One byte shuffle gives each lane the four bytes its code starts in, one
  // variable shift and a mask bring the code to the bottom.
  template <class Trace>
  ZOETRIX_VECTOR_CODE bool accept(Bytes bytes, std::uint8_t* state, std::int32_t* prefix,
                                  std::uint32_t* length, std::uint32_t next, const Trace& trace) {
    const __m256i lanes = _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(bytes), shuffle_);
    const __m256i codes = _mm256_and_si256(_mm256_srlv_epi32(lanes, shift_), mask_);
    const __m256i bad =
        _mm256_or_si256(_mm256_cmpgt_epi32(codes, named_),
                        _mm256_cmpeq_epi32(_mm256_srli_epi32(codes, 1), clear_pair_));
    if (!_mm256_testz_si256(bad, bad)) return false;
    alignas(32) std::uint32_t taken[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(taken), codes);
    if constexpr (!std::is_same_v<Trace, NoTrace>) {
      for (const std::uint32_t code : taken)
        trace(code, width_);
    }
    // Entry next + i extends code i - 1; entry next the code before the group.
    const __m256i one_up = _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6);
    const __m256i extends =
        _mm256_blend_epi32(_mm256_permutevar8x32_epi32(codes, one_up), prev_, 1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(prefix + next), extends);
    std::memcpy(state + next, &kEightDefined, sizeof kEightDefined);
    lengths_.define(taken, length, next);
    prev_ = _mm256_permutevar8x32_epi32(codes, _mm256_set1_epi32(7));
    named_ = _mm256_add_epi32(named_, _mm256_set1_epi32(8));
    return true;
  }

  // The last code accepted.
  ZOETRIX_VECTOR_CODE std::int32_t prev() const { return _mm256_cvtsi256_si32(prev_); }

  // The pixels of the codes accepted.
  std::uint64_t pixels() const { return lengths_.pixels; }

 private:
  ZOETRIX_VECTOR_CODE static __m256i load(const void* p) {
    return _mm256_loadu_si256(static_cast<const __m256i*>(p));
  }

  std::uint32_t width_;
  __m256i shuffle_;
  __m256i shift_;
  __m256i mask_;
  __m256i clear_pair_;
  __m256i named_;  // code i may name any entry up to the one it defines
  __m256i prev_;   // the code before the group, in every lane
  GroupLengths lengths_;
};

#else  // WebAssembly SIMD128

// Eight codes in two registers of four 32-bit lanes, codes 0 to 3 and 4 to
// 7. WebAssembly has no shift by a different count in each lane, so each
// lane is multiplied up to put its code's first bit at bit 16, and all are
// shifted down by 16 (a code ends at bit 16 + 13 at most, so nothing of it
// is lost).
class EightCodes {
 public:
  using Bytes = v128_t;

  explicit EightCodes(const InOrderRun& run)
      : width_(run.width),
        shuffle_low_(wasm_v128_load(kGroupLayouts[run.width].shuffle.data())),
        shuffle_high_(wasm_v128_load(kGroupLayouts[run.width].shuffle.data() + 16)),
        mask_(wasm_u32x4_splat((std::uint32_t{1} << run.width) - 1)),
        clear_pair_(wasm_u32x4_splat(run.clear_code / 2)),
        named_low_(wasm_i32x4_add(wasm_u32x4_splat(run.next), wasm_i32x4_make(0, 1, 2, 3))),
        named_high_(wasm_i32x4_add(wasm_u32x4_splat(run.next), wasm_i32x4_make(4, 5, 6, 7))),
        prev_(wasm_i32x4_splat(run.prev)),
        lengths_(run.length[static_cast<std::uint32_t>(run.prev)]) {
    const auto& shift = kGroupLayouts[run.width].shift;
    const std::uint32_t bit = static_cast<std::uint32_t>(run.pos % 8);
    std::array<std::uint32_t, 8> scale;
    for (std::size_t lane = 0; lane < scale.size(); ++lane)
      scale[lane] = std::uint32_t{1} << (16 - shift[lane] - bit);
    scale_low_ = wasm_v128_load(scale.data());
    scale_high_ = wasm_v128_load(scale.data() + 4);
  }

  static Bytes bytes_at(const std::uint8_t* p) { return wasm_v128_load(p); }

  // The 16 bytes from `p` with the length byte `before` bytes on left out:
  // those before it from one load, those after it from a load one byte on.
  static Bytes bytes_across(const std::uint8_t* p, std::size_t before) {
    const v128_t index = wasm_i8x16_make(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const v128_t first = wasm_i8x16_gt(wasm_i8x16_splat(static_cast<std::int8_t>(before)), index);
    return wasm_v128_bitselect(bytes_at(p), bytes_at(p + 1), first);
  }

  // Accepts the group whose 16 bytes are `bytes`, defining entries `next` to
  // `next` + 7; false, with nothing written, when a code is not in order.
  template <class Trace>
  bool accept(Bytes bytes, std::uint8_t* state, std::int32_t* prefix, std::uint32_t* length,
              std::uint32_t next, const Trace& trace) {
    const v128_t low = unpack(bytes, shuffle_low_, scale_low_);
    const v128_t high = unpack(bytes, shuffle_high_, scale_high_);
    const v128_t bad =
        wasm_v128_or(wasm_v128_or(wasm_i32x4_gt(low, named_low_), wasm_i32x4_gt(high, named_high_)),
                     wasm_v128_or(wasm_i32x4_eq(wasm_u32x4_shr(low, 1), clear_pair_),
                                  wasm_i32x4_eq(wasm_u32x4_shr(high, 1), clear_pair_)));
    if (wasm_v128_any_true(bad)) return false;
    std::uint32_t taken[8];
    wasm_v128_store(taken, low);
    wasm_v128_store(taken + 4, high);
    if constexpr (!std::is_same_v<Trace, NoTrace>) {
      for (const std::uint32_t code : taken)
        trace(code, width_);
    }
    lengths_.define(taken, length, next);
    // Entry next + i extends code i - 1; entry next the code before the
    // group, the last lane of the group before.
    wasm_v128_store(prefix + next, wasm_i32x4_shuffle(prev_, low, 3, 4, 5, 6));
    wasm_v128_store(prefix + next + 4, wasm_i32x4_shuffle(low, high, 3, 4, 5, 6));
    std::memcpy(state + next, &kEightDefined, sizeof kEightDefined);
    prev_ = high;
    named_low_ = wasm_i32x4_add(named_low_, wasm_i32x4_splat(8));
    named_high_ = wasm_i32x4_add(named_high_, wasm_i32x4_splat(8));
    return true;
  }

  // The last code accepted.
  std::int32_t prev() const { return wasm_i32x4_extract_lane(prev_, 3); }

  // The pixels of the codes accepted.
  std::uint64_t pixels() const { return lengths_.pixels; }

 private:
  // Four codes: each lane gets the four bytes its code starts in, is
  // multiplied up so that the code starts at bit 16, shifted down and masked.
  v128_t unpack(v128_t bytes, v128_t shuffle, v128_t scale) const {
    const v128_t lanes = wasm_i8x16_swizzle(bytes, shuffle);
    return wasm_v128_and(wasm_u32x4_shr(wasm_i32x4_mul(lanes, scale), 16), mask_);
  }

  std::uint32_t width_;
  v128_t shuffle_low_, shuffle_high_;
  v128_t scale_low_, scale_high_;
  v128_t mask_;
  v128_t clear_pair_;
  v128_t named_low_, named_high_;  // code i may name any entry up to the one it defines
  v128_t prev_;                    // lane 3: the code before the group
  GroupLengths lengths_;
};

#endif

// Follows groups of eight codes, all in order, for as long as eight more
// entries cannot change the width and the bytes of a group are buffered.
// The groups inside a sub-block go through a loop of their own.
template <class Trace>
ZOETRIX_VECTOR_CODE void follow_eight_at_a_time(InOrderRun& run, const Trace& trace) {
  const std::uint32_t width = run.width;
  const std::uint64_t group_bits = 8 * width;
  // Codes are checked against the clear and end codes as one pair: with a
  // minimum code size of 1 or more the clear code is even.
  if (run.stable_below < 8 || run.clear_code % 2 != 0) return;
  EightCodes group(run);
  // Locals all: a store through the byte pointer `state` may alias any member.
  const std::uint8_t* const data = run.data;
  std::uint8_t* const state = run.state;
  std::int32_t* const prefix = run.prefix;
  std::uint32_t* const length = run.length;
  const std::size_t buffer_end = run.buffer_end;
  const std::uint32_t last_next = run.stable_below - 8;
  std::size_t block_end = run.block_end;
  std::uint64_t pos = run.pos;
  std::uint32_t next = run.next;

  while (next <= last_next) {
    // The groups inside the sub-block, each `width` bytes after the last.
    const std::uint64_t inside = inside_end(block_end, buffer_end, group_bits, 16);
    const std::uint8_t* p = data + pos / 8;
    if (pos < inside) {
      const std::uint64_t by_bits = (inside - pos - 1) / group_bits + 1;
      const std::uint64_t by_entries = (last_next - next) / 8 + 1;
      const std::uint8_t* const end = p + std::min(by_bits, by_entries) * width;
      while (p < end && group.accept(EightCodes::bytes_at(p), state, prefix, length, next, trace)) {
        p += width;
        next += 8;
      }
      pos += bit_count(static_cast<std::size_t>(p - (data + pos / 8)));
      if (p < end || next > last_next) break;
    }
    // The group across the next length byte.
    const std::size_t crossed_end =
        across_into_next(data, pos, group_bits, block_end, buffer_end, 16);
    if (crossed_end == 0 ||
        !group.accept(EightCodes::bytes_across(p, block_end - static_cast<std::size_t>(p - data)),
                      state, prefix, length, next, trace))
      break;
    next += 8;
    pos += group_bits + 8;
    block_end = crossed_end;
  }
  stand_at(run, pos, block_end, next, group.prev());
  run.pixels += group.pixels();
}

#endif  // ZOETRIX_HAVE_VECTOR

}  // namespace

template <class Trace>
void follow_in_order_run(InOrderRun& run, bool eight_at_a_time, const Trace& trace) {
#if ZOETRIX_HAVE_VECTOR
  // Groups where they fit, and the codes between them one at a time: those
  // before a width change or a code out of order, and where a group does not
  // fit in a short sub-block.
  while (eight_at_a_time) {
    follow_eight_at_a_time(run, trace);
    const std::uint32_t before = run.next;
    follow_one_at_a_time(run, 8, trace);
    if (run.next == before) return;
  }
#else
  (void)eight_at_a_time;
#endif
  follow_one_at_a_time(run, kLzwCodes, trace);
}

template void follow_in_order_run(InOrderRun&, bool, const NoTrace&);
template void follow_in_order_run(InOrderRun&, bool, const CodeRecorder&);

bool eight_at_a_time_available() {
#if ZOETRIX_HAVE_AVX2
  return __builtin_cpu_supports("avx2");
#elif ZOETRIX_HAVE_VECTOR
  return true;
#else
  return false;
#endif
}

}  // namespace zoetrix
