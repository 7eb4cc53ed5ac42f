// Following LZW codes without decoding them.
//
// GIF image data is a minimum code size byte followed by sub-blocks (a length
// byte, then that many bytes) and a zero length byte. Nothing in that framing
// says where the LZW code stream ends, and encoders do not always put the
// terminator right after the end code, so the codes are followed the way a
// decoder does it, at the cost of the codes rather than of the pixels:
//
//  - A chain of prefix links is walked only when it is not known to be safe
//    (see kSafe in lzw_codes.h), which in a well-formed stream is never.
//  - While a stream is "in order" (every code since the last clear was a
//    defined entry or the entry about to be defined), the table is only
//    written, never searched: a counter says which entry each code defines,
//    and the width changes only at a known entry. The common case of such a
//    stream is taken from the buffered bytes in place, many codes at a time
//    (lzw_in_order.cpp).
//  - Elsewhere codes are read a byte at a time, only the bytes each code
//    needs: the input always stands right after the byte that completed the
//    last code, and the bits held over are the top bits of that byte.
//
// The pixels are counted as a decoder draws them: each entry's length is its
// prefix's plus one (a root's is one), and each code taken adds the length
// of the entry it names, once that is defined.

#include "gif/lzw_tracker.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

#include "gif/lzw_in_order.h"

namespace zoetrix {
namespace {

// A prefix chain longer than the table cannot come from a real encoder: it
// runs in a circle or through stale entries.
constexpr std::int32_t kMaxChain = static_cast<std::int32_t>(kMaxCode);

std::uint32_t low_bits(std::uint32_t width) {
  return (std::uint32_t{1} << width) - 1;
}

// The bits read from the input and not yet used as codes, and the bytes left
// in the current sub-block. After a code has been read, fewer than 8 bits are
// held: the top bits of the byte just before the input's position.
struct BitCursor {
  std::uint64_t held = 0;
  std::uint32_t held_count = 0;
  std::uint32_t left_in_block = 0;

  // Loads the bytes of the current sub-block at `p` that complete a code of
  // `width` bits (one or two); there must be 8 bytes at `p`. Returns how many
  // were loaded.
  std::uint32_t load_bytes_for(const std::uint8_t* p, std::uint32_t width) {
    const std::uint32_t bytes = (width - held_count + 7) / 8;
    held |= (load_le64(p) & ((std::uint64_t{1} << (8 * bytes)) - 1)) << held_count;
    held_count += 8 * bytes;
    return bytes;
  }

  std::uint32_t next_code(std::uint32_t width) {
    const std::uint32_t code = static_cast<std::uint32_t>(held) & low_bits(width);
    held >>= width;
    held_count -= width;
    return code;
  }
};

enum class Fill { Ok, Terminator, EndOfInput };

// Reads bytes from `in` until `width` bits are held.
Fill fill(BitCursor& c, Reader& in, std::uint32_t width) {
  if (c.held_count >= width) return Fill::Ok;
  if (c.left_in_block >= 2 && in.buffered() >= 8) {
    const std::uint32_t loaded = c.load_bytes_for(in.peek(), width);
    in.advance(loaded);
    c.left_in_block -= loaded;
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
    c.held |= static_cast<std::uint64_t>(byte) << c.held_count;
    c.held_count += 8;
  } while (c.held_count < width);
  return Fill::Ok;
}

// The width codes are read with, and the entry at which it grows.
struct CodeWidth {
  std::uint32_t current = 0;
  // While the width is below 12, the largest code it can carry: once the
  // entry of that index is defined, the next code may name it, and so comes
  // one bit wider.
  std::uint32_t widen_at = 0;
  // Entries below this can be defined without the width growing.
  std::uint32_t stable_below = 0;

  void start(std::uint32_t roots) {
    current = static_cast<std::uint32_t>(std::countr_zero(roots)) + 1;
    widen_at = 2 * roots - 1;
    stable_below = std::min(widen_at, kLastEntry + 1);
  }

  void widen() {
    current = std::min(current + 1, kMaxWidth);
    widen_at = 2 * widen_at + 1;
    stable_below = std::min(widen_at, kLastEntry + 1);
  }
};

}  // namespace

// Follows one image's codes over the tracker's table.
class CodeFollower {
 public:
  CodeFollower(LzwTracker& tracker, int minimum_code_size, std::uint64_t image_pixels);

  template <bool Walk, class Trace>
  LzwTracker::Ending run(Reader& in, const Trace& trace);

 private:
  enum class Exit { None, EndCode, Terminator, EndOfInput, ChainTooLong };

  template <class Trace>
  void follow_in_order(Reader& in, const Trace& trace);
  template <class Trace>
  bool accept_in_order(std::uint32_t code, std::uint32_t read_width, Reader& in,
                       const Trace& trace);
  template <bool Walk, class Trace>
  Exit follow_code(std::uint32_t code, std::uint32_t read_width, Reader& in, const Trace& trace);
  bool accept_first_or_next(std::uint32_t code, Reader& in);
  template <bool Walk>
  bool follow_out_of_order(std::uint32_t code, Reader& in);
  template <bool Walk>
  bool chain_is_short(std::uint32_t code);
  void define_next_free();
  template <bool Walk>
  void clear();
  void reset_table();
  std::uint32_t next_free();
  void note_damage(std::uint32_t code, Reader& in);
  void draw(std::uint32_t code, Reader& in);
  std::uint64_t past_last_pixel_in(const InOrderRun& start, const InOrderRun& end,
                                   std::uint64_t drawn_before) const;

  // Defines `entry` as extending `prefix`, safe or not. The one place the
  // width grows: right after the entry it can name last is defined, as a
  // decoder grows it after adding that entry.
  void define(std::uint32_t entry, std::int32_t prefix, std::uint8_t safe) {
    state_[entry] = kDefined | safe;
    prefix_[entry] = prefix;
    length_[entry] = length_[static_cast<std::uint32_t>(prefix)] + 1;
    if (entry == width_.widen_at) width_.widen();
  }

  // In order, the next entry extends `prefix`, and is safe.
  void define_in_order(std::int32_t prefix) { define(next_++, prefix, kSafe); }

  // Out of order, `entry` is safe when its prefix is.
  void define_extending(std::uint32_t entry, std::int32_t prefix) {
    define(entry, prefix, state_[static_cast<std::uint32_t>(prefix)] & kSafe);
  }

  std::uint8_t* const state_;
  std::int32_t* const prefix_;
  std::uint32_t* const length_;
  const bool eight_at_a_time_;  // unpacks codes in order eight at a time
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
  const std::uint64_t image_pixels_;
  LzwTracker::Ending ending_;  // with the pixels drawn so far
};

CodeFollower::CodeFollower(LzwTracker& tracker, int minimum_code_size, std::uint64_t image_pixels)
    : state_(tracker.table_->state.data()),
      prefix_(tracker.table_->prefix.data()),
      length_(tracker.table_->length.data()),
      eight_at_a_time_(tracker.eight_at_a_time_),
      roots_(std::uint32_t{1} << minimum_code_size),
      clear_code_(roots_),
      end_code_(roots_ + 1),
      image_pixels_(image_pixels) {
  reset_table();
}

template <bool Walk, class Trace>
LzwTracker::Ending CodeFollower::run(Reader& in, const Trace& trace) {
  Exit exit = Exit::None;
  while (exit == Exit::None) {
    if (!Walk && in_order_ && !first_) follow_in_order(in, trace);
    const Fill filled = fill(cursor_, in, width_.current);
    if (filled != Fill::Ok) {
      exit = filled == Fill::Terminator ? Exit::Terminator : Exit::EndOfInput;
      break;
    }
    const std::uint32_t read_width = width_.current;
    const std::uint32_t code = cursor_.next_code(read_width);
    if (!Walk && accept_in_order(code, read_width, in, trace)) continue;
    exit = follow_code<Walk>(code, read_width, in, trace);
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
// before any code it does not accept.
template <class Trace>
void CodeFollower::follow_in_order(Reader& in, const Trace& trace) {
  // The bits held over are the top bits of the byte before the input's
  // position, so the run starts inside that byte.
  assert(cursor_.held_count < 8);
  const std::uint8_t* const at = in.peek();
  const std::size_t start = cursor_.held_count > 0 ? 1 : 0;
  const std::uint8_t* const data = at - start;
  const InOrderRun from{data,
                        8 * start - cursor_.held_count,
                        start + cursor_.left_in_block,
                        start + in.buffered(),
                        state_,
                        prefix_,
                        length_,
                        next_,
                        prev_,
                        width_.current,
                        width_.stable_below,
                        clear_code_};
  InOrderRun r = from;
  follow_in_order_run(r, eight_at_a_time_, trace);
  const std::uint64_t drawn_before = ending_.pixels;
  ending_.pixels += r.pixels;
  if (!ending_.past_last_pixel && ending_.pixels > image_pixels_) {
    ending_.past_last_pixel = in.offset() - start + past_last_pixel_in(from, r, drawn_before);
  }
  // Back to whole bytes: a byte partly used is read, and its unused bits held.
  const std::size_t byte = static_cast<std::size_t>(r.pos / 8);
  const std::uint32_t used = static_cast<std::uint32_t>(r.pos % 8);
  cursor_.held = used > 0 ? data[byte] >> used : 0;
  cursor_.held_count = used > 0 ? 8 - used : 0;
  const std::size_t read = byte + (used > 0 ? 1 : 0);
  in.advance(read - start);
  cursor_.left_in_block = static_cast<std::uint32_t>(r.block_end - read);
  next_ = r.next;
  prev_ = r.prev;
}

// The in-order case for one code, where follow_in_order stopped (at the edge
// of a sub-block or of the buffer, or where the width may change): a defined
// code, or the code of the entry about to be defined (a string repeating its
// first pixel). False for any other code.
template <class Trace>
bool CodeFollower::accept_in_order(std::uint32_t code, std::uint32_t read_width, Reader& in,
                                   const Trace& trace) {
  if (!in_order_ || first_ || code > next_ || code - clear_code_ < 2) return false;
  trace(code, read_width);
  if (next_ <= kLastEntry) define_in_order(prev_);
  prev_ = static_cast<std::int32_t>(code);
  draw(code, in);
  return true;
}

// Where in a run of codes in order (from `start` to `end`) the first pixel
// past the image's last is drawn, `drawn_before` having been drawn before
// it: the byte of `start.data` that completes the code that draws it. Each
// code of the run but the last is the prefix of the entry the next defines.
std::uint64_t CodeFollower::past_last_pixel_in(const InOrderRun& start, const InOrderRun& end,
                                               std::uint64_t drawn_before) const {
  const std::uint32_t codes = end.next - start.next;
  std::uint64_t drawn = drawn_before;
  std::uint32_t k = 0;
  for (;; ++k) {
    const std::int32_t code = k + 1 < codes ? prefix_[start.next + k + 1] : end.prev;
    drawn += length_[static_cast<std::uint32_t>(code)];
    if (drawn > image_pixels_ || k + 1 >= codes) break;
  }
  // Its last bit, in the bytes of the run with the sub-blocks' length bytes.
  std::uint64_t bit = start.pos + std::uint64_t{k + 1} * start.width - 1;
  for (std::size_t block_end = start.block_end; bit >= 8 * std::uint64_t{block_end};
       block_end += 1 + std::size_t{start.data[block_end]}) {
    bit += 8;
  }
  return bit / 8;
}

// Any code, as a decoder takes it: the clear and end codes, a first code,
// the code of a defined entry, or the code of a free one.
template <bool Walk, class Trace>
CodeFollower::Exit CodeFollower::follow_code(std::uint32_t code, std::uint32_t read_width,
                                             Reader& in, const Trace& trace) {
  if (code > kMaxCode) {
    ending_.out_of_range = {code, width_.widen_at, width_.current};
    code = end_code_;
  }
  trace(code, read_width);
  if (!Walk && in_order_ && accept_first_or_next(code, in)) return Exit::None;
  if (code == clear_code_) {
    clear<Walk>();
    return Exit::None;
  }
  if (code == end_code_) return Exit::EndCode;
  return follow_out_of_order<Walk>(code, in) ? Exit::None : Exit::ChainTooLong;
}

// In an in-order stream the entries defined are exactly those below next_,
// each extending a root or an entry defined before it, so a code below next_
// names a defined entry (or is the clear or end code) and next_ itself is the
// only free code that may come. Accepts a first code (a root) or the code of
// the entry about to be defined; anything else but the clear and end codes
// puts the stream out of order, to be followed entry by entry until the next
// clear.
bool CodeFollower::accept_first_or_next(std::uint32_t code, Reader& in) {
  if (code < next_) {
    if (code - clear_code_ < 2) return false;
    first_ = false;
    prev_ = static_cast<std::int32_t>(code);
    draw(code, in);
    return true;
  }
  if (code == next_ && !first_ && next_ <= kLastEntry) {
    define_in_order(prev_);
    prev_ = static_cast<std::int32_t>(code);
    draw(code, in);
    return true;
  }
  in_order_ = false;
  return false;
}

// A code of a stream out of order. False when its chain is too long.
template <bool Walk>
bool CodeFollower::follow_out_of_order(std::uint32_t code, Reader& in) {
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
    if (code <= kLastEntry) define_extending(code, prev_);
    short_chain = chain_is_short<Walk>(code);
  }
  prev_ = static_cast<std::int32_t>(code);
  draw(code, in);
  return short_chain;
}

// Defines the next free entry as extending the previous code. A full table
// is legal: the encoder may keep sending codes and clear later; until then
// nothing is defined.
void CodeFollower::define_next_free() {
  if (next_free() > kLastEntry) return;
  define_extending(next_, prev_);
}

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

// Adds the pixels of the entry `code` names, and notes where a code first
// draws past the image's last pixel. The input stands right after the byte
// that completed it.
void CodeFollower::draw(std::uint32_t code, Reader& in) {
  ending_.pixels += length_[code];
  if (!ending_.past_last_pixel && ending_.pixels > image_pixels_) {
    ending_.past_last_pixel = in.offset() - 1;
  }
}

// Walks the chain of prefix links from `code` to a root, unless it is known
// to be safe. False when it is longer than any encoder can make.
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
  std::memset(state_, 0, kTableSize);
  std::memset(state_, kDefined | kSafe, roots_);
  std::fill(prefix_, prefix_ + roots_, -1);
  std::fill(length_, length_ + roots_, std::uint32_t{1});
  width_.start(roots_);
  next_ = clear_code_ + 2;
}

LzwTracker::LzwTracker(Unpacking unpacking)
    : eight_at_a_time_(unpacking == Unpacking::Fastest && eight_at_a_time_available()) {}

LzwTracker::Ending LzwTracker::follow(Reader& in, int minimum_code_size, std::uint64_t image_pixels,
                                      const Tracing* tracing) {
  CodeFollower follower(*this, minimum_code_size, image_pixels);
  if (tracing == nullptr) return follower.run<false>(in, NoTrace{});
  const CodeRecorder trace{tracing->codes};
  if (tracing->walk_every_chain) return follower.run<true>(in, trace);
  return follower.run<false>(in, trace);
}

std::vector<Message> pixel_messages(const LzwTracker::Ending& ending, std::uint64_t ended_at,
                                    unsigned width, unsigned height) {
  using How = LzwTracker::Ending::How;
  if (ending.damage || ending.how == How::EndOfInput || ending.how == How::ChainTooLong) return {};
  const auto fact = [&](MessageKind kind, std::uint64_t at) {
    Message message{kind};
    message.number = {static_cast<std::int64_t>(at), static_cast<std::int64_t>(ending.pixels),
                      width, height};
    return message;
  };
  const bool terminator = ending.how == How::Terminator;
  if (ending.pixels < std::uint64_t{width} * height) {
    Message cut = fact(MessageKind::ImageCutShort, ended_at);
    cut.number[4] = terminator ? 1 : 0;
    return {cut};
  }
  std::vector<Message> messages;
  if (terminator) messages.emplace_back(MessageKind::DataEndsBeforeEndCode);
  if (ending.past_last_pixel) {
    messages.push_back(fact(MessageKind::PixelsPastEnd, *ending.past_last_pixel));
  }
  return messages;
}

}  // namespace zoetrix
