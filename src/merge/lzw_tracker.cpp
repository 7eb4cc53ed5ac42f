// Following LZW codes without decoding them.
//
// GIF image data is a minimum code size byte followed by sub-blocks (a length
// byte, then that many bytes) and a zero length byte. Nothing in that framing
// says where the LZW code stream ends, and encoders do not always put the
// terminator right after the end code, so the codes are followed the way a
// decoder does it, at the cost of the codes rather than of the pixels:
//
//  - A chain of prefix links is walked only when it is not known to be safe
//    (see LzwTracker::Table), which in a well-formed stream is never.
//  - While a stream is "in order" (every code since the last clear was a
//    defined entry or the entry about to be defined), the table is only
//    written, never searched: a counter says which entry each code defines,
//    and the width changes only at a known entry. The common case of such a
//    stream is taken from the buffered bytes in place, many codes at a time
//    (lzw_in_order.cpp).
//  - Elsewhere codes are taken a byte at a time, only the bytes each code
//    needs: the input always stands right after the byte that completed the
//    last code, and the bits held over are the top bits of that byte.

#include "merge/lzw_tracker.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

#include "merge/lzw_in_order.h"

namespace zoetrix {
namespace {

constexpr std::uint32_t kMaxCode = LzwTracker::kMaxCode;
// The highest index a new table entry can get: 12-bit codes name 4096
// entries. A table whose entries are all in use defines nothing until the
// next clear, whatever filled it (with a minimum code size of 12 the roots
// alone do).
constexpr std::uint32_t kLastEntry = LzwTracker::kCodes - 1;
// A prefix chain longer than the table cannot come from a real encoder: it
// runs in a circle or through stale entries.
constexpr std::int32_t kMaxChain = static_cast<std::int32_t>(kMaxCode);
// Codes grow no wider than this, but for those of a minimum code size of 12.
constexpr std::uint32_t kMaxWidth = 12;

std::uint32_t low_bits(std::uint32_t width) {
  return (std::uint32_t{1} << width) - 1;
}

std::uint64_t load_le64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

// The bits taken from the input and not yet used as codes, and the bytes
// left in the current sub-block. After a code has been taken, fewer than 8
// bits are held: the top bits of the byte just before the input's position.
struct BitCursor {
  std::uint64_t bits = 0;
  std::uint32_t count = 0;
  std::uint32_t left_in_block = 0;

  // Takes the bytes of the current sub-block at `p` that complete a code of
  // `width` bits (one or two); there must be 8 bytes at `p`. Returns how many
  // were taken.
  std::uint32_t take_bytes_for(const std::uint8_t* p, std::uint32_t width) {
    const std::uint32_t take = (width - count + 7) / 8;
    bits |= (load_le64(p) & ((std::uint64_t{1} << (8 * take)) - 1)) << count;
    count += 8 * take;
    return take;
  }

  std::uint32_t take_code(std::uint32_t width) {
    const std::uint32_t code = static_cast<std::uint32_t>(bits) & low_bits(width);
    bits >>= width;
    count -= width;
    return code;
  }
};

enum class Fill { Ok, Terminator, EndOfInput };

// Takes bytes from `in` until `width` bits are held.
Fill fill(BitCursor& c, Reader& in, std::uint32_t width) {
  if (c.count >= width) return Fill::Ok;
  if (c.left_in_block >= 2 && in.buffered() >= 8) {
    const std::uint32_t took = c.take_bytes_for(in.peek(), width);
    in.advance(took);
    c.left_in_block -= took;
    return Fill::Ok;
  }
  // Near the end of a sub-block or of the buffer: a byte at a time.
  do {
    if (c.left_in_block == 0) {
      const int length = in.get();
      if (length < 0) return Fill::EndOfInput;
      if (length == 0) return Fill::Terminator;
      c.left_in_block = static_cast<std::uint32_t>(length);
    }
    const int byte = in.get();
    if (byte < 0) return Fill::EndOfInput;
    --c.left_in_block;
    c.bits |= static_cast<std::uint64_t>(byte) << c.count;
    c.count += 8;
  } while (c.count < width);
  return Fill::Ok;
}

// The width codes are read with, and where it grows.
struct CodeWidth {
  std::uint32_t bits = 0;
  // The code value, or the entry index, at which the width grows: while the
  // width is below 12, the largest code it can carry.
  std::int32_t widen_at = 0;
  // Entries below this can be defined without the width growing.
  std::uint32_t stable_below = 0;

  void start(std::uint32_t roots) {
    bits = static_cast<std::uint32_t>(std::countr_zero(roots)) + 1;
    widen_at = static_cast<std::int32_t>(2 * roots - 1);
    stable_below = std::min(static_cast<std::uint32_t>(widen_at), kLastEntry + 1);
  }

  void widen() {
    bits = std::min(bits + 1, kMaxWidth);
    widen_at = 2 * widen_at + 1;
    stable_below = std::min(static_cast<std::uint32_t>(widen_at), kLastEntry + 1);
  }
};

}  // namespace

// Follows one image's codes over the tracker's table.
class CodeFollower {
 public:
  CodeFollower(LzwTracker& tracker, int minimum_code_size);

  template <bool Walk, class Trace>
  LzwTracker::Ending run(Reader& in, const Trace& trace);

 private:
  enum class Exit { None, EndCode, Terminator, EndOfInput, ChainTooLong };

  template <class Trace>
  void follow_in_order(Reader& in, const Trace& trace);
  template <class Trace>
  bool take_in_order(std::uint32_t code, std::uint32_t read_width, const Trace& trace);
  template <bool Walk, class Trace>
  Exit take_code(std::uint32_t code, std::uint32_t read_width, Reader& in, const Trace& trace);
  bool take_first_or_next(std::uint32_t code);
  template <bool Walk>
  bool take_out_of_order(std::uint32_t code, Reader& in);
  template <bool Walk>
  bool chain_is_short(std::uint32_t code);
  void define_next_free();
  template <bool Walk>
  void clear();
  void reset_table();
  std::uint32_t next_free();
  void note_damage(std::uint32_t code, Reader& in);

  void define_in_order(std::int32_t prefix) {
    state_[next_] = kDefined | kSafe;
    prefix_[next_++] = prefix;
  }

  // Defines `entry` as extending `prefix`: safe when the prefix is.
  void define(std::uint32_t entry, std::int32_t prefix) {
    state_[entry] = kDefined | (state_[static_cast<std::uint32_t>(prefix)] & kSafe);
    prefix_[entry] = prefix;
  }

  static constexpr std::uint8_t kDefined = LzwTracker::kDefined;
  static constexpr std::uint8_t kSafe = LzwTracker::kSafe;
  std::uint8_t* const state_;
  std::int32_t* const prefix_;
  const bool vector_;  // eight codes at a time where they are in order
  const std::uint32_t roots_;
  const std::uint32_t clear_code_;
  const std::uint32_t end_code_;
  BitCursor cursor_;
  CodeWidth width_;
  // In order: the entry the next code defines. Otherwise: where the search
  // for the next free entry starts.
  std::uint32_t next_ = 0;
  std::int32_t prev_ = 0;
  bool first_ = true;  // the next code is a first code (after a clear)
  bool in_order_ = true;
  LzwTracker::Ending ending_;
};

CodeFollower::CodeFollower(LzwTracker& tracker, int minimum_code_size)
    : state_(tracker.table_->state.data()),
      prefix_(tracker.table_->prefix.data()),
      vector_(tracker.vector_),
      roots_(std::uint32_t{1} << minimum_code_size),
      clear_code_(roots_),
      end_code_(roots_ + 1) {
  reset_table();
}

template <bool Walk, class Trace>
LzwTracker::Ending CodeFollower::run(Reader& in, const Trace& trace) {
  Exit exit = Exit::None;
  while (exit == Exit::None) {
    if (!Walk && in_order_ && !first_) follow_in_order(in, trace);
    const Fill filled = fill(cursor_, in, width_.bits);
    if (filled != Fill::Ok) {
      exit = filled == Fill::Terminator ? Exit::Terminator : Exit::EndOfInput;
      break;
    }
    const std::uint32_t read_width = width_.bits;
    const std::uint32_t code = cursor_.take_code(read_width);
    if (!Walk && take_in_order(code, read_width, trace)) continue;
    exit = take_code<Walk>(code, read_width, in, trace);
  }
  using How = LzwTracker::Ending::How;
  ending_.how = exit == Exit::EndCode      ? How::EndCode
                : exit == Exit::Terminator ? How::Terminator
                : exit == Exit::EndOfInput ? How::EndOfInput
                                           : How::ChainTooLong;
  ending_.left_in_block = cursor_.left_in_block;
  return ending_;
}

// The common case on its own (see lzw_in_order.cpp): codes in order, taken
// from the buffered bytes in place while the width cannot change. It stops
// before any code it does not take.
template <class Trace>
void CodeFollower::follow_in_order(Reader& in, const Trace& trace) {
  // The bits held over are the top bits of the byte before the input's
  // position, so the run starts inside that byte.
  assert(cursor_.count < 8);
  const std::uint8_t* const at = in.peek();
  const std::size_t start = cursor_.count > 0 ? 1 : 0;
  const std::uint8_t* const data = at - start;
  InOrderRun r{data,
               8 * start - cursor_.count,
               start + cursor_.left_in_block,
               start + in.buffered(),
               state_,
               prefix_,
               next_,
               prev_,
               width_.bits,
               width_.stable_below,
               clear_code_};
  follow_in_order_run(r, vector_, trace);
  // Back to whole bytes: a byte partly used is taken, and its unused bits held.
  const std::size_t byte = static_cast<std::size_t>(r.pos / 8);
  const std::uint32_t used = static_cast<std::uint32_t>(r.pos % 8);
  cursor_.bits = used > 0 ? data[byte] >> used : 0;
  cursor_.count = used > 0 ? 8 - used : 0;
  const std::size_t taken = byte + (used > 0 ? 1 : 0);
  in.advance(taken - start);
  cursor_.left_in_block = static_cast<std::uint32_t>(r.block_end - taken);
  next_ = r.next;
  prev_ = r.prev;
}

// The in-order case for one code, where follow_in_order stopped (at the edge
// of a sub-block or of the buffer, or where the width may change): a defined
// code, or the code of the entry about to be defined (a string repeating its
// first pixel). While the width can still grow, both lie below the value
// that widens the codes, so the width changes only when the entry defined
// reaches it. False for any other code.
template <class Trace>
bool CodeFollower::take_in_order(std::uint32_t code, std::uint32_t read_width, const Trace& trace) {
  if (!in_order_ || first_ || code > next_ || code - clear_code_ < 2) return false;
  if (next_ >= width_.stable_below && code == next_) return false;
  trace(code, read_width);
  if (next_ < width_.stable_below) {
    define_in_order(prev_);
  } else if (next_ <= kLastEntry) {
    if (next_ == static_cast<std::uint32_t>(width_.widen_at)) width_.widen();
    define_in_order(prev_);
  }
  prev_ = static_cast<std::int32_t>(code);
  return true;
}

// Any code, as a decoder takes it: the clear and end codes, a first code,
// the code of a defined entry, or the code of a free one.
template <bool Walk, class Trace>
CodeFollower::Exit CodeFollower::take_code(std::uint32_t code, std::uint32_t read_width, Reader& in,
                                           const Trace& trace) {
  if (code > kMaxCode) {
    ending_.out_of_range = {code, static_cast<std::uint32_t>(width_.widen_at), width_.bits};
    code = end_code_;
  }
  // A code naming the entry about to be defined, when that entry is the
  // largest the current width can carry, widens the codes that follow.
  if (code == static_cast<std::uint32_t>(width_.widen_at) && width_.bits < kMaxWidth) {
    width_.widen();
  }
  trace(code, read_width);
  if (!Walk && in_order_ && take_first_or_next(code)) return Exit::None;
  if (code == clear_code_) {
    clear<Walk>();
    return Exit::None;
  }
  if (code == end_code_) return Exit::EndCode;
  return take_out_of_order<Walk>(code, in) ? Exit::None : Exit::ChainTooLong;
}

// In an in-order stream the entries defined are exactly those below next_,
// each extending a root or an entry defined before it, so a code below next_
// names a defined entry (or is the clear or end code) and next_ itself is the
// only free code that may come. Takes a first code (a root) or the code of
// the entry about to be defined; anything else but the clear and end codes
// puts the stream out of order, to be followed entry by entry until the next
// clear.
bool CodeFollower::take_first_or_next(std::uint32_t code) {
  if (code < next_) {
    if (code - clear_code_ < 2) return false;
    first_ = false;
    prev_ = static_cast<std::int32_t>(code);
    return true;
  }
  if (code == next_ && !first_ && next_ <= kLastEntry) {
    define_in_order(prev_);
    prev_ = static_cast<std::int32_t>(code);
    return true;
  }
  in_order_ = false;
  return false;
}

// A code of a stream out of order. False when its chain is too long.
template <bool Walk>
bool CodeFollower::take_out_of_order(std::uint32_t code, Reader& in) {
  bool short_chain;
  if (first_) {
    if (!(state_[code] & kDefined)) note_damage(code, in);
    short_chain = chain_is_short<Walk>(code);
    first_ = false;
  } else if (state_[code] & kDefined) {
    short_chain = chain_is_short<Walk>(code);
    if (short_chain) define_next_free();
  } else {
    // In a well-formed stream this is the code of the entry about to be
    // defined; whatever it is, the entry at its own index is defined, unless
    // that index lies beyond the table.
    if (code != next_free()) note_damage(code, in);
    if (code <= kLastEntry) define(code, prev_);
    short_chain = chain_is_short<Walk>(code);
  }
  prev_ = static_cast<std::int32_t>(code);
  return short_chain;
}

// Defines the next free entry as extending the previous code. A full table
// is legal: the encoder may keep sending codes and clear later; until then
// nothing is defined.
void CodeFollower::define_next_free() {
  if (next_free() > kLastEntry) return;
  if (next_ == static_cast<std::uint32_t>(width_.widen_at)) width_.widen();
  define(next_, prev_);
}

// Walks the chain of prefix links from `code` to a root, unless it is known
// to be safe. False when it is longer than any encoder can make.
// The entry the next new string goes to (past kLastEntry when the table is
// full).
std::uint32_t CodeFollower::next_free() {
  while (next_ <= kLastEntry && (state_[next_] & kDefined))
    ++next_;
  return next_;
}

// Keeps the first damaged code of the image: one that names an entry beyond
// the next to be defined, which no encoder sends and at which decoders stop.
// The input stands right after the byte that completed it.
void CodeFollower::note_damage(std::uint32_t code, Reader& in) {
  if (ending_.damage) return;
  ending_.damage = LzwTracker::Ending::Damage{in.offset() - 1, code, next_};
}

template <bool Walk>
bool CodeFollower::chain_is_short(std::uint32_t code) {
  if (!Walk && (state_[code] & kSafe)) return true;
  std::int32_t entry = static_cast<std::int32_t>(code);
  for (std::int32_t count = 1;; ++count) {
    const std::int32_t link = prefix_[static_cast<std::uint32_t>(entry)];
    if (count > kMaxChain) {
      ending_.chain_count = count;
      ending_.chain_link = link;
      return false;
    }
    if (link < 0) return true;
    entry = link;
  }
}

template <bool Walk>
void CodeFollower::clear() {
  if (!Walk && in_order_) {
    // Only the entries defined since the last clear are in use besides the
    // roots, which stay as they are: free just those, so that a run of clear
    // codes costs no more than other codes.
    std::memset(state_ + clear_code_ + 2, 0, next_ - clear_code_ - 2);
    width_.start(roots_);
    next_ = clear_code_ + 2;
  } else {
    reset_table();
  }
  in_order_ = true;
  first_ = true;
}

// Frees every entry and defines the roots. Prefix links stay as they were;
// that does not matter to a well-formed image.
void CodeFollower::reset_table() {
  std::memset(state_, 0, LzwTracker::kTableSize);
  std::memset(state_, kDefined | kSafe, roots_);
  std::fill(prefix_, prefix_ + roots_, -1);
  width_.start(roots_);
  next_ = clear_code_ + 2;
}

LzwTracker::LzwTracker(Unpacking unpacking)
    : vector_(unpacking == Unpacking::Fastest && vector_unpacking_available()) {}

LzwTracker::Ending LzwTracker::follow(Reader& in, int minimum_code_size, const Tracing* tracing) {
  CodeFollower follower(*this, minimum_code_size);
  if (tracing == nullptr) return follower.run<false>(in, NoTrace{});
  const VectorTrace trace{tracing->codes};
  if (tracing->walk_every_chain) return follower.run<true>(in, trace);
  return follower.run<false>(in, trace);
}

}  // namespace zoetrix
