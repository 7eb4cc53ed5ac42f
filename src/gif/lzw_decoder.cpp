#include "gif/lzw_decoder.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "gif/lzw_codes.h"

namespace zoetrix {

// Each entry's string is found in the output already decoded: the entry
// defined after code P was decoded is P's string and the first index of the
// string after it, and both stand together in the output where P's string
// was written. So an entry is only where its string starts in the output
// and how long it is, and decoding a code is one copy.
struct LzwDecoder::Table {
  std::array<std::size_t, kLzwCodes> start{};
  std::array<std::uint16_t, kLzwCodes> length{};
};

LzwDecoder::LzwDecoder() : table_(std::make_unique<Table>()) {}
LzwDecoder::~LzwDecoder() = default;

void join_sub_blocks(std::span<const std::uint8_t> blocks, std::vector<std::uint8_t>& out) {
  out.clear();
  std::size_t at = 0;
  while (at < blocks.size()) {
    const std::size_t length = blocks[at++];
    if (length == 0) break;
    const std::size_t take = std::min(length, blocks.size() - at);
    out.insert(out.end(), blocks.begin() + static_cast<std::ptrdiff_t>(at),
               blocks.begin() + static_cast<std::ptrdiff_t>(at + take));
    at += take;
  }
}

namespace {

// Reads codes of a growing width from bytes in memory, low bits first, with
// eight bytes of zeros after the last so that a load never passes the end.
class CodeReader {
 public:
  explicit CodeReader(const std::vector<std::uint8_t>& padded, std::size_t size)
      : data_(padded.data()), bits_(static_cast<std::uint64_t>(size) * 8) {}

  // The next code of `width` bits; false when the data has not that many.
  bool next(std::uint32_t width, std::uint32_t& code) {
    if (pos_ + width > bits_) return false;
    const std::uint64_t word = load_le64(data_ + (pos_ >> 3));
    code = static_cast<std::uint32_t>(word >> (pos_ & 7)) & ((1U << width) - 1);
    pos_ += width;
    return true;
  }

 private:
  const std::uint8_t* data_;
  std::uint64_t bits_;
  std::uint64_t pos_ = 0;
};

}  // namespace

LzwDecoder::Result LzwDecoder::decode(std::span<const std::uint8_t> blocks, int minimum_code_size,
                                      std::span<std::uint8_t> out) {
  Result result;
  if (minimum_code_size < 2 || minimum_code_size > 8) {
    result.ending = Ending::BadCodeSize;
    return result;
  }
  join_sub_blocks(blocks, codes_);
  const std::size_t size = codes_.size();
  codes_.resize(size + 8, 0);
  CodeReader reader(codes_, size);

  const std::uint32_t clear = 1U << minimum_code_size;
  const std::uint32_t end = clear + 1;
  const std::uint32_t first_width = static_cast<std::uint32_t>(minimum_code_size) + 1;
  std::uint32_t width = first_width;
  std::uint32_t next = clear + 2;
  bool have_prev = false;
  std::size_t prev_start = 0;
  std::uint32_t prev_length = 0;
  std::uint8_t* const o = out.data();
  const std::size_t capacity = out.size();
  std::size_t pos = 0;
  Table& t = *table_;

  for (;;) {
    if (pos >= capacity) {
      result.ending = Ending::Filled;
      break;
    }
    std::uint32_t code;
    if (!reader.next(width, code)) {
      result.ending = Ending::DataEnded;
      break;
    }
    if (code == clear) {
      width = first_width;
      next = clear + 2;
      have_prev = false;
      continue;
    }
    if (code == end) {
      result.ending = Ending::EndCode;
      break;
    }
    std::uint32_t length;
    if (code < clear) {
      o[pos] = static_cast<std::uint8_t>(code);
      length = 1;
    } else if (!have_prev || code > next || (code == next && next == kLzwCodes)) {
      result.ending = Ending::BadCode;
      break;
    } else if (code < next) {
      length = t.length[code];
      const std::size_t n = std::min<std::size_t>(length, capacity - pos);
      std::memcpy(o + pos, o + t.start[code], n);
    } else {
      // The entry about to be defined: the string before and its first index.
      length = prev_length + 1;
      const std::size_t n = std::min<std::size_t>(prev_length, capacity - pos);
      std::memcpy(o + pos, o + prev_start, n);
      if (prev_length < capacity - pos) o[pos + prev_length] = o[prev_start];
    }
    if (have_prev && next < kLzwCodes) {
      t.start[next] = prev_start;
      t.length[next] = static_cast<std::uint16_t>(prev_length + 1);
      ++next;
      if (next == (1U << width) && width < kMaxWidth) ++width;
    }
    have_prev = true;
    prev_start = pos;
    prev_length = length;
    pos = std::min<std::size_t>(pos + length, capacity);
  }
  result.pixels = pos;
  if (pos >= capacity) result.ending = Ending::Filled;
  return result;
}

LzwDecoder::Result LzwDecoder::decode_image_data(std::span<const std::uint8_t> data,
                                                 std::span<std::uint8_t> out) {
  if (data.empty()) return {Ending::DataEnded, 0};
  return decode(data.subspan(1), data[0], out);
}

}  // namespace zoetrix
