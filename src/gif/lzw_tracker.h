// The LZW code tracker: follows an image's codes the way a decoder does, to
// find where they end, but keeps no pixels.
//
// It keeps which codes are defined, which code each one extends (for the
// chain-length check that catches corrupt data) and how many pixels each
// stands for (to count the pixels the codes draw), and reads codes at the
// width a decoder would. The table lives as long as the tracker: every image starts
// with a clear, and what a clear leaves (the prefix links above the roots)
// carries over from one image to the next, as it would in a decoder that
// serves a whole run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/message.h"
#include "gif/lzw_codes.h"
#include "io/reader.h"

namespace zoetrix {

class LzwTracker {
 public:
  // How codes of a stream in order are unpacked from the bytes: eight at a
  // time where this CPU can (AVX2, or SIMD128 in WebAssembly), or always one
  // at a time (the portable way, which every CPU has and tests use to check
  // the other against).
  enum class Unpacking { Fastest, Portable };

  explicit LzwTracker(Unpacking unpacking = Unpacking::Fastest);

  // Whether this tracker unpacks eight codes at a time on this CPU.
  bool unpacks_eight_at_a_time() const { return eight_at_a_time_; }

  // The table as it stands (see Table), for tests that compare trackers.
  std::span<const std::uint8_t> states() const { return table_->state; }
  std::span<const std::int32_t> prefixes() const { return table_->prefix; }
  std::span<const std::uint32_t> lengths() const { return table_->length; }

  // How following one image's codes ended, and what was wrong with them.
  struct Ending {
    enum class How {
      EndCode,       // the end code (or a code above the table, taken for it)
      Terminator,    // a zero length byte came first
      EndOfInput,    // the input ended
      ChainTooLong,  // a prefix chain longer than any encoder makes
    };
    How how = How::EndCode;
    std::size_t left_in_block = 0;  // bytes of the current sub-block not read
    // A code above the table: its value, and the width it came at.
    struct OutOfRange {
      std::uint32_t code;
      std::uint32_t widen_at;
      std::uint32_t width;
    };
    std::optional<OutOfRange> out_of_range;
    // The first code that names an entry beyond the next one to be defined
    // (or a first code that is no root): decoders stop there. Its last byte's
    // offset in the input.
    struct Damage {
      std::uint64_t offset;
      std::uint32_t code;
      std::uint32_t next_free;
    };
    std::optional<Damage> damage;
    // With ChainTooLong: the links walked and the last one read.
    std::int32_t chain_count = 0;
    std::int32_t chain_link = 0;
    // The pixels the codes stand for, every code up to the end counted (a
    // decoder draws them into the image, leaving out any past its last).
    std::uint64_t pixels = 0;
    // When that is more than the image holds: the last byte of the code that
    // draws the first pixel past its last.
    std::optional<std::uint64_t> past_last_pixel;
  };

  // What a traced run records; with `walk_every_chain` every prefix chain is
  // walked instead of trusting the chains known to be safe.
  struct Tracing {
    bool walk_every_chain = false;
    std::vector<TracedCode>* codes = nullptr;
  };

  // Follows the codes of one image of `image_pixels` pixels (width x height)
  // whose minimum code size (0 to 12) has been read, from `in`, which stands
  // at its first sub-block's length byte. Returns with `in` right after the
  // byte that completed the end code (or after a zero length byte that came
  // first, or where the data went wrong).
  Ending follow(Reader& in, int minimum_code_size, std::uint64_t image_pixels,
                const Tracing* tracing = nullptr);

 private:
  friend class CodeFollower;  // follows one image's codes over this table

  struct Table {
    std::array<std::uint8_t, kTableSize> state{};
    std::array<std::int32_t, kTableSize> prefix{};  // the code each extends, -1 for a root
    // The pixels each entry stands for, 32 bits each: the eight at a time
    // path gathers eight of them at once and stores eight in one go.
    std::array<std::uint32_t, kTableSize> length{};
  };
  // On the heap, away from the stack: where the table lies relative to the
  // stack changes the speed of the hot loop by a third on some machines.
  std::unique_ptr<Table> table_ = std::make_unique<Table>();
  bool eight_at_a_time_;
};

// What the pixels an image's codes drew say, once they ended as `ending`
// (the end code, a code above the table taken for it, or the terminator) at
// byte `ended_at`, in an image of `width` x `height`: too few pixels
// (ImageCutShort), no end code after the last pixel (DataEndsBeforeEndCode),
// codes past the last pixel (PixelsPastEnd). Nothing where the codes went
// wrong first: a decoder stops at a damaged code, and data cut short or
// corrupt ends the merge.
std::vector<Message> pixel_messages(const LzwTracker::Ending& ending, std::uint64_t ended_at,
                                    unsigned width, unsigned height);

}  // namespace zoetrix
