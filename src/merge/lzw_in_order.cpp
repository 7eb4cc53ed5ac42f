// Taking the codes of an in-order stream from memory, one or eight at a time.
//
// One code at a time: load the 8 bytes at the code's first byte, shift and
// mask, compare, write the entry. Eight at a time (AVX2): eight codes of w
// bits fill exactly w bytes, so from a group's first byte each code's first
// bit lies at a fixed offset. One byte shuffle gives each 32-bit lane the
// four bytes its code starts in, one variable shift and a mask bring the code
// to the bottom, one compare against the entries the codes may name and one
// against the clear and end codes (as a pair) check all eight, and two stores
// write their entries. A group with a code that does not belong is left to
// the code at a time path, which stops at exactly that code.
//
// Sub-blocks: the codes run on across the length byte that starts each
// sub-block. A code or group that spans one is read from the bytes on both
// sides of it, the length byte left out: the bytes before it from one load,
// the bytes after it from a load one byte further on.
//
// Every load stays inside the buffered bytes; bits past the end of the
// current sub-block are never used.

#include "merge/lzw_in_order.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZOETRIX_HAVE_AVX2 1
#include <immintrin.h>
#else
#define ZOETRIX_HAVE_AVX2 0
#endif

namespace zoetrix {
namespace {

constexpr std::uint8_t kDefinedSafe = LzwTracker::kDefined | LzwTracker::kSafe;

constexpr std::uint64_t bits(std::size_t bytes) {
  return 8 * static_cast<std::uint64_t>(bytes);
}

std::uint64_t load_le64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

// Codes or groups of `span` bits that start below this bit lie inside the
// current sub-block, with `load` bytes buffered from their first byte.
std::uint64_t inside_end(std::size_t block_end, std::size_t buffer_end, std::uint64_t span,
                         std::size_t load) {
  if (bits(block_end) < span || buffer_end < load) return 0;
  return std::min(bits(block_end) - span + 1, bits(buffer_end - load + 1));
}

// Where the sub-block after the current one ends, when `span` bits at `pos`
// run over the current one's end into it and their bytes are buffered
// (`load` bytes from the first, and one more for the length byte); 0 when
// they do not, or run on past it, or it is the terminator.
std::size_t across_into_next(const std::uint8_t* data, std::uint64_t pos, std::uint64_t span,
                             std::size_t block_end, std::size_t buffer_end, std::size_t load) {
  const std::size_t at = static_cast<std::size_t>(pos / 8);
  if (pos + span <= bits(block_end) || at + load + 1 > buffer_end) return 0;
  const std::size_t length = data[block_end];
  if (pos % 8 + span > bits(block_end - at + length)) return 0;
  return block_end + 1 + length;
}

// Where a run stands after the codes taken: the next code's first bit, the
// end of its sub-block, the entry it defines and the code before it.
void stand_at(InOrderRun& run, std::uint64_t pos, std::size_t block_end, std::uint32_t next,
              std::int32_t prev) {
  run.pos = pos;
  run.block_end = block_end;
  run.next = next;
  run.prev = prev;
}

// Takes up to `limit` codes one at a time, while each is in order, the width
// cannot change and its bytes are buffered. The codes inside a sub-block go
// through a loop of their own; the code that spans a length byte is put
// together from both sides of it.
template <class Trace>
void take_codes(InOrderRun& run, std::uint32_t limit, const Trace& trace) {
  const std::uint32_t width = run.width;
  const std::uint32_t mask = (std::uint32_t{1} << width) - 1;
  const std::uint32_t last = std::min(run.stable_below, run.next + limit);
  // Locals all: a store through the byte pointer `state` may alias any member.
  const std::uint8_t* const data = run.data;
  std::uint8_t* const state = run.state;
  std::int32_t* const prefix = run.prefix;
  const std::uint32_t clear_code = run.clear_code;
  const std::size_t buffer_end = run.buffer_end;
  std::size_t block_end = run.block_end;
  std::uint64_t pos = run.pos;
  std::uint32_t next = run.next;
  std::int32_t prev = run.prev;
  // Takes the code in the low bits of `word`; false, with nothing written,
  // when it is not in order.
  const auto take = [&](std::uint64_t word) {
    const std::uint32_t code = static_cast<std::uint32_t>(word) & mask;
    if (code > next || code - clear_code < 2) return false;
    trace(code, width);
    state[next] = kDefinedSafe;
    prefix[next++] = prev;
    prev = static_cast<std::int32_t>(code);
    return true;
  };

  while (next < last) {
    // The codes inside the sub-block.
    const std::uint64_t inside = inside_end(block_end, buffer_end, width, 8);
    if (pos < inside) {
      const std::uint64_t by_bits = (inside - pos - 1) / width + 1;
      const std::uint32_t stop =
          next + static_cast<std::uint32_t>(std::min<std::uint64_t>(by_bits, last - next));
      while (next < stop && take(load_le64(data + pos / 8) >> (pos % 8)))
        pos += width;
      if (next < stop || next == last) break;
    }
    // The code across the next length byte: the bytes before it, then those
    // after it.
    const std::size_t crossed_end = across_into_next(data, pos, width, block_end, buffer_end, 8);
    if (crossed_end == 0) break;
    const std::size_t at = static_cast<std::size_t>(pos / 8);
    const std::uint64_t before = (std::uint64_t{1} << bits(block_end - at)) - 1;
    if (!take(((load_le64(data + at) & before) | (load_le64(data + at + 1) & ~before)) >>
              (pos % 8)))
      break;
    pos += width + 8;
    block_end = crossed_end;
  }
  stand_at(run, pos, block_end, next, prev);
}

#if ZOETRIX_HAVE_AVX2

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
    // The byte shuffle works within each 16-byte half; both halves hold the
    // same 16 bytes, so the indices are byte offsets in the group.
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

// Unpacks the eight codes of a group of one width from its 16 bytes: each
// 32-bit lane gets the four bytes its code starts in, is shifted down to the
// code's first bit and masked to its width.
class GroupUnpacker {
 public:
  // For groups of `width` bits whose first code starts at bit `bit` of the
  // group's first byte.
  [[gnu::target("avx2")]] GroupUnpacker(std::uint32_t width, std::uint32_t bit)
      : shuffle_(load(kGroupLayouts[width].shuffle.data())),
        shift_(_mm256_add_epi32(load(kGroupLayouts[width].shift.data()),
                                _mm256_set1_epi32(static_cast<int>(bit)))),
        mask_(_mm256_set1_epi32(static_cast<int>((std::uint32_t{1} << width) - 1))) {}

  [[gnu::target("avx2")]] __m256i operator()(__m128i bytes) const {
    const __m256i lanes = _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(bytes), shuffle_);
    return _mm256_and_si256(_mm256_srlv_epi32(lanes, shift_), mask_);
  }

 private:
  [[gnu::target("avx2")]] static __m256i load(const void* p) {
    return _mm256_loadu_si256(static_cast<const __m256i*>(p));
  }

  __m256i shuffle_;
  __m256i shift_;
  __m256i mask_;
};

// The 16 bytes from `p` with the length byte `before` bytes on left out:
// those before it from one load, those after it from a load one byte on.
[[gnu::target("avx2")]] __m128i across_length_byte(const std::uint8_t* p, std::size_t before) {
  const __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m128i first = _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(before)), index);
  return _mm_blendv_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1)),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), first);
}

// Takes groups of eight codes, all in order, for as long as eight more
// entries cannot change the width and the bytes of a group are buffered.
// The groups inside a sub-block go through a loop of their own.
template <class Trace>
[[gnu::target("avx2")]] void take_groups(InOrderRun& run, const Trace& trace) {
  const std::uint32_t width = run.width;
  const std::uint64_t group_bits = 8 * width;
  // Codes are checked against the clear and end codes as one pair: with a
  // minimum code size of 1 or more the clear code is even.
  if (run.stable_below < 8 || run.clear_code % 2 != 0) return;
  const GroupUnpacker unpack(width, static_cast<std::uint32_t>(run.pos % 8));
  const __m256i clear_pair = _mm256_set1_epi32(static_cast<int>(run.clear_code / 2));
  const __m256i one_up = _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6);
  const __m256i last = _mm256_set1_epi32(7);
  const __m256i eight = _mm256_set1_epi32(8);
  constexpr std::uint64_t kEightDefined = 0x0101010101010101u * kDefinedSafe;
  // Locals all: a store through the byte pointer `state` may alias any member.
  const std::uint8_t* const data = run.data;
  std::uint8_t* const state = run.state;
  std::int32_t* const prefix = run.prefix;
  const std::size_t buffer_end = run.buffer_end;
  const std::uint32_t last_next = run.stable_below - 8;
  std::size_t block_end = run.block_end;
  std::uint64_t pos = run.pos;
  std::uint32_t next = run.next;
  // Code i may name any entry up to next + i, the one it defines.
  __m256i named = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(next)),
                                   _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  __m256i prev = _mm256_set1_epi32(run.prev);

  // Takes the group whose 16 bytes are `bytes`; false, with nothing
  // written, when a code is not in order.
  const auto take = [&](__m128i bytes) __attribute__((target("avx2"))) {
    const __m256i codes = unpack(bytes);
    const __m256i bad =
        _mm256_or_si256(_mm256_cmpgt_epi32(codes, named),
                        _mm256_cmpeq_epi32(_mm256_srli_epi32(codes, 1), clear_pair));
    if (!_mm256_testz_si256(bad, bad)) return false;
    if constexpr (!std::is_same_v<Trace, NoTrace>) {
      alignas(32) std::uint32_t taken[8];
      _mm256_store_si256(reinterpret_cast<__m256i*>(taken), codes);
      for (const std::uint32_t code : taken)
        trace(code, width);
    }
    // Entry next + i extends code i - 1; entry next the code before the group.
    const __m256i extends = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(codes, one_up), prev, 1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(prefix + next), extends);
    std::memcpy(state + next, &kEightDefined, sizeof kEightDefined);
    prev = _mm256_permutevar8x32_epi32(codes, last);
    named = _mm256_add_epi32(named, eight);
    next += 8;
    return true;
  };

  while (next <= last_next) {
    // The groups inside the sub-block, each `width` bytes after the last.
    const std::uint64_t inside = inside_end(block_end, buffer_end, group_bits, 16);
    const std::uint8_t* p = data + pos / 8;
    if (pos < inside) {
      const std::uint64_t by_bits = (inside - pos - 1) / group_bits + 1;
      const std::uint64_t by_entries = (last_next - next) / 8 + 1;
      const std::uint8_t* const end = p + std::min(by_bits, by_entries) * width;
      while (p < end && take(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))))
        p += width;
      pos += bits(static_cast<std::size_t>(p - (data + pos / 8)));
      if (p < end || next > last_next) break;
    }
    // The group across the next length byte.
    const std::size_t crossed_end =
        across_into_next(data, pos, group_bits, block_end, buffer_end, 16);
    if (crossed_end == 0 ||
        !take(across_length_byte(p, block_end - static_cast<std::size_t>(p - data))))
      break;
    pos += group_bits + 8;
    block_end = crossed_end;
  }
  stand_at(run, pos, block_end, next, _mm256_cvtsi256_si32(prev));
}

#endif  // ZOETRIX_HAVE_AVX2

}  // namespace

template <class Trace>
void follow_in_order_run(InOrderRun& run, bool vector, const Trace& trace) {
#if ZOETRIX_HAVE_AVX2
  // Groups where they can be taken, and the codes between them one at a
  // time: those before a width change or a code out of order, and where a
  // group does not fit in a short sub-block.
  while (vector) {
    take_groups(run, trace);
    const std::uint32_t before = run.next;
    take_codes(run, 8, trace);
    if (run.next == before) return;
  }
#else
  (void)vector;
#endif
  take_codes(run, LzwTracker::kCodes, trace);
}

template void follow_in_order_run(InOrderRun&, bool, const NoTrace&);
template void follow_in_order_run(InOrderRun&, bool, const VectorTrace&);

bool vector_unpacking_available() {
#if ZOETRIX_HAVE_AVX2
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

}  // namespace zoetrix
