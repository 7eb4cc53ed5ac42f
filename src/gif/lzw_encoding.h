// What the LZW encoder's ways of parsing share: the dictionary of strings the
// decoder will have, and the packing of codes into sub-blocks at the widths a
// decoder reads them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "gif/lzw_codes.h"

namespace zoetrix::lzw {

// The strings a decoder has defined since the last clear, each as the code of
// a shorter one (its prefix) and one colour index. An open-addressed hash
// table of twice as many slots as there are codes, small enough to stay in
// the first-level cache.
class Dictionary {
 public:
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;

  Dictionary() { slots_.fill(kNone); }

  // Empties the table: slot by slot when few are in use (a small image
  // costs no more than its entries), else all at once.
  void reset() {
    if (used_ <= used_slots_.size()) {
      for (std::uint32_t i = 0; i < used_; ++i)
        slots_[used_slots_[i]] = kNone;
    } else {
      slots_.fill(kNone);
    }
    used_ = 0;
  }

  // The code of `prefix` followed by `index`, or kNone.
  std::uint32_t find(std::uint32_t prefix, std::uint32_t index) const {
    const std::uint32_t key = key_of(prefix, index);
    for (std::uint32_t s = slot_of(key);; s = (s + 1) & kMask) {
      const std::uint32_t v = slots_[s];
      if (v == kNone) return kNone;
      if ((v >> kCodeBits) == key) return v & kCodeMask;
    }
  }

  // The result of a look-up: the code, or kNone and the slot where add_at()
  // defines it.
  struct Found {
    std::uint32_t code;
    std::uint32_t slot;
  };
  Found look_up(std::uint32_t prefix, std::uint32_t index) const {
    const std::uint32_t key = key_of(prefix, index);
    for (std::uint32_t s = slot_of(key);; s = (s + 1) & kMask) {
      const std::uint32_t v = slots_[s];
      if (v == kNone) return {kNone, s};
      if ((v >> kCodeBits) == key) return {v & kCodeMask, s};
    }
  }
  void add_at(const Found& found, std::uint32_t prefix, std::uint32_t index, std::uint32_t code) {
    put(found.slot, (key_of(prefix, index) << kCodeBits) | code);
  }

  // Defines `code` as `prefix` followed by `index`, which find() did not
  // know.
  void add(std::uint32_t prefix, std::uint32_t index, std::uint32_t code) {
    const std::uint32_t key = key_of(prefix, index);
    std::uint32_t s = slot_of(key);
    while (slots_[s] != kNone)
      s = (s + 1) & kMask;
    put(s, (key << kCodeBits) | code);
  }

 private:
  static constexpr std::uint32_t kCodeBits = 12;
  static constexpr std::uint32_t kCodeMask = (1u << kCodeBits) - 1;
  static constexpr std::uint32_t kSlots = 2 * kLzwCodes;
  static constexpr std::uint32_t kMask = kSlots - 1;

  // A prefix code (12 bits) and an index (8 bits) in 20 bits; with the code
  // in the low 12 bits a slot is never all ones.
  static std::uint32_t key_of(std::uint32_t prefix, std::uint32_t index) {
    return (prefix << 8) | index;
  }
  static std::uint32_t slot_of(std::uint32_t key) { return (key * 0x9E3779B1u) >> 19; }

  void put(std::uint32_t slot, std::uint32_t value) {
    slots_[slot] = value;
    if (used_ < used_slots_.size()) used_slots_[used_] = static_cast<std::uint16_t>(slot);
    ++used_;
  }

  std::array<std::uint32_t, kSlots> slots_;
  // The first slots filled since the last reset.
  std::array<std::uint16_t, kSlots / 8> used_slots_;
  std::uint32_t used_ = 0;
};

// Writes codes at the widths a decoder reads them: the code size plus one
// after a clear, one bit wider whenever the next entry the decoder defines
// would not fit, never wider than 12 bits. Appends the minimum code size byte
// first, then sub-blocks of 255 bytes, and finish() the end code, the last
// sub-block and the terminator.
class CodePacker {
 public:
  CodePacker(std::string& out, int minimum_code_size)
      : out_(out),
        roots_(1u << minimum_code_size),
        first_width_(static_cast<std::uint32_t>(minimum_code_size) + 1) {
    out_.push_back(static_cast<char>(minimum_code_size));
    restart();
  }

  std::uint32_t clear_code() const { return roots_; }
  std::uint32_t end_code() const { return roots_ + 1; }
  // The first code a clear leaves undefined.
  std::uint32_t first_entry() const { return roots_ + 2; }

  // A code that stands for pixels.
  void put(std::uint32_t code) {
    write(code);
    if (++decoder_next_ > (1u << width_) && width_ < kMaxWidth) ++width_;
  }

  void clear() {
    write(clear_code());
    restart();
  }

  void finish();

 private:
  void restart() {
    width_ = first_width_;
    decoder_next_ = first_entry();
  }

  void write(std::uint32_t code) {
    bits_ |= static_cast<std::uint64_t>(code) << nbits_;
    nbits_ += width_;
    while (nbits_ >= 8) {
      byte(static_cast<char>(bits_ & 0xFF));
      bits_ >>= 8;
      nbits_ -= 8;
    }
  }

  void byte(char b) {
    block_[block_size_++] = b;
    if (block_size_ == block_.size()) flush_block();
  }

  void flush_block();

  std::string& out_;
  const std::uint32_t roots_;
  const std::uint32_t first_width_;
  std::uint32_t width_ = 0;
  // The entries the decoder will have defined once it has read the codes so
  // far and one more (it defines one with each code after the first), which
  // is also one past the highest code the next code may be.
  std::uint32_t decoder_next_ = 0;
  std::uint64_t bits_ = 0;
  std::uint32_t nbits_ = 0;
  std::array<char, 255> block_{};
  std::size_t block_size_ = 0;
};

}  // namespace zoetrix::lzw
