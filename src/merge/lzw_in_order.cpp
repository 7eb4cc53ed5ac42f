// Taking the codes of an in-order stream from memory, one or eight at a time.
//
// One code at a time: load the 8 bytes at the code's first byte, shift and
// mask, compare, write the entry. Eight at a time (AVX2): eight codes of w
// bits fill exactly w bytes, so from a group's first byte each code's first
// bit lies at a fixed offset. One byte shuffle gives each 32-bit lane the
// four bytes its code starts in, one variable shift and a mask bring the code
// to the bottom, one compare against the entries the codes may name and two
// against the clear and end codes check all eight, and two stores write their
// entries. A group with a code that does not belong leaves it to the code at
// a time path, which stops at exactly that code.
//
// Sub-blocks: the codes run on across the length byte that starts each
// sub-block. The code, or group, that spans one is taken from a seam: a small
// buffer holding the end of one sub-block joined to the start of the next.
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

// Takes codes one at a time while each is in order, the width cannot change,
// the code ends inside the sub-block and the 8 bytes loaded for it are
// buffered. True when it stopped only because the next code runs over the end
// of the sub-block.
template <class Trace>
bool take_codes(InOrderRun& run, const Trace& trace) {
  const std::uint32_t width = run.width;
  const std::uint32_t mask = (std::uint32_t{1} << width) - 1;
  const std::uint64_t block_bits = bits(run.block_end);
  if (run.buffer_end < 8) return false;
  // A code at `pos` is taken while pos + width <= end: inside the sub-block,
  // and pos / 8 + 8 <= buffer_end for the load.
  const std::uint64_t end = std::min(block_bits, bits(run.buffer_end - 7) + width - 1);
  // Locals all: a store through the byte pointer `state` may alias any member.
  const std::uint8_t* const data = run.data;
  std::uint8_t* const state = run.state;
  std::int32_t* const prefix = run.prefix;
  const std::uint32_t stable_below = run.stable_below;
  const std::uint32_t clear_code = run.clear_code;
  std::uint64_t pos = run.pos;
  std::uint32_t next = run.next;
  std::int32_t prev = run.prev;
  while (pos + width <= end) {
    const std::uint32_t code =
        static_cast<std::uint32_t>(load_le64(data + pos / 8) >> (pos % 8)) & mask;
    if (code > next || code - clear_code < 2 || next >= stable_below) break;
    trace(code, width);
    state[next] = kDefinedSafe;
    prefix[next++] = prev;
    prev = static_cast<std::int32_t>(code);
    pos += width;
  }
  const bool at_block_end = pos + width <= end ? false : pos + width > block_bits;
  run.pos = pos;
  run.next = next;
  run.prev = prev;
  return at_block_end;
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

// Indexed by width, 1 to 13. The furthest a code reaches is bit 7 (the group's
// offset) + 7 * 13 + 13 of the 16 bytes, and 7 + 7 + 13 bits of its lane.
constexpr std::array<GroupLayout, 14> kGroupLayouts = [] {
  std::array<GroupLayout, 14> layouts{};
  for (std::uint32_t width = 1; width < layouts.size(); ++width)
    layouts[width] = group_layout(width);
  return layouts;
}();

// Takes groups of eight codes, all in order, inside the sub-block, for as
// long as eight more entries cannot change the width and the 16 bytes loaded
// for a group are buffered.
template <class Trace>
[[gnu::target("avx2")]] void take_groups(InOrderRun& run, const Trace& trace) {
  const std::uint32_t width = run.width;
  const std::uint64_t block_bits = bits(run.block_end);
  if (block_bits < 8 * width || run.buffer_end < 16 || run.stable_below < 8) return;
  const std::uint64_t last_pos = std::min(block_bits - 8 * width, bits(run.buffer_end - 16) + 7);
  const std::uint32_t last_next = run.stable_below - 8;
  std::uint64_t pos = run.pos;
  std::uint32_t next = run.next;
  if (pos > last_pos || next > last_next) return;

  const GroupLayout& layout = kGroupLayouts[width];
  const __m256i shuffle =
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(layout.shuffle.data()));
  const __m256i shift =
      _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(layout.shift.data())),
                       _mm256_set1_epi32(static_cast<int>(pos % 8)));
  const __m256i mask = _mm256_set1_epi32(static_cast<int>((std::uint32_t{1} << width) - 1));
  const __m256i clear = _mm256_set1_epi32(static_cast<int>(run.clear_code));
  const __m256i end = _mm256_set1_epi32(static_cast<int>(run.clear_code + 1));
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i one_up = _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6);
  const __m256i last = _mm256_set1_epi32(7);
  constexpr std::uint64_t kEightDefined = 0x0101010101010101u * kDefinedSafe;
  const std::uint8_t* const data = run.data;
  std::uint8_t* const state = run.state;
  std::int32_t* const prefix = run.prefix;
  __m256i prev = _mm256_set1_epi32(run.prev);
  while (pos <= last_pos && next <= last_next) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos / 8));
    __m256i codes = _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(bytes), shuffle);
    codes = _mm256_and_si256(_mm256_srlv_epi32(codes, shift), mask);
    // Code i may name any entry up to next + i, the one it defines.
    const __m256i named = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(next)), lanes);
    const __m256i bad = _mm256_or_si256(
        _mm256_cmpgt_epi32(codes, named),
        _mm256_or_si256(_mm256_cmpeq_epi32(codes, clear), _mm256_cmpeq_epi32(codes, end)));
    if (!_mm256_testz_si256(bad, bad)) break;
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
    next += 8;
    pos += 8 * width;
  }
  run.pos = pos;
  run.next = next;
  run.prev = _mm256_cvtsi256_si32(prev);
}

#endif  // ZOETRIX_HAVE_AVX2

template <class Trace>
void take_groups_if_available(InOrderRun& run, const Trace& trace) {
#if ZOETRIX_HAVE_AVX2
  take_groups(run, trace);
#else
  (void)run;
  (void)trace;
#endif
}

// Takes the code, or with `group` the group, that runs over the end of the
// current sub-block, through a seam: the sub-block's last bytes followed by
// the first 16 bytes after the next length byte. Codes that fit after it are
// taken too. False, with nothing taken, when the next sub-block is not
// buffered or too short, or the first code or group is not one to take.
template <class Trace>
bool cross_seam(InOrderRun& run, bool group, const Trace& trace) {
  const std::size_t at = run.pos / 8;
  const std::size_t tail = run.block_end - at;  // bytes of the block from `at`
  const std::size_t next_block = run.block_end + 1;
  std::uint8_t seam[32];
  if (tail > 16 || next_block + 16 > run.buffer_end) return false;
  const std::size_t length = run.data[run.block_end];
  const std::uint64_t first_bits = group ? 8 * run.width : run.width;
  if (run.pos % 8 + first_bits > bits(tail + std::min<std::size_t>(length, 16))) return false;
  std::memcpy(seam, run.data + at, 16);
  std::memcpy(seam + tail, run.data + next_block, 16);

  InOrderRun in_seam = run;
  in_seam.data = seam;
  in_seam.pos = run.pos % 8;
  in_seam.block_end = tail + length;
  in_seam.buffer_end = tail + 16;
  if (group) {
    take_groups_if_available(in_seam, trace);
  } else {
    take_codes(in_seam, trace);
  }
  // The first code taken ends past the seam, in the next sub-block.
  if (in_seam.pos < bits(tail)) return false;
  run.pos = bits(next_block) + (in_seam.pos - bits(tail));
  run.block_end = next_block + length;
  run.next = in_seam.next;
  run.prev = in_seam.prev;
  return true;
}

bool group_runs_over_block(const InOrderRun& run) {
  return run.pos + 8 * run.width > bits(run.block_end);
}

}  // namespace

template <class Trace>
void follow_in_order_run(InOrderRun& run, bool vector, const Trace& trace) {
  for (;;) {
    if (vector) {
      take_groups_if_available(run, trace);
      if (group_runs_over_block(run) && cross_seam(run, true, trace)) continue;
    }
    if (!take_codes(run, trace)) return;
    if (!cross_seam(run, false, trace)) return;
  }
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
