// Buffered byte source over a file descriptor or bytes in memory.
//
// A read that fails ends the run with "Can't read NAME: reason", at that
// call and at every later one: a failure is never taken for the end of the
// input. Once a read has met the end or failed, the descriptor or source is
// not read again.
//
// `get` is the only call on the hot path: an inline compare and load. The
// reader can also pass every byte it hands out straight on to a writer
// ("tee"): the bytes are forwarded in whole runs when the buffer is refilled
// or the tee ends, instead of one `put` per byte. The image data copier uses
// this, since every byte of image data it reads goes to the output unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "io/writer.h"

namespace zoetrix {

// Where a reader's bytes come from when they come neither from a descriptor
// nor from memory: a program's own function, for one.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `n` bytes into `buf`: how many, 0 at the end, or -1 with
  // errno set.
  virtual std::ptrdiff_t read(std::uint8_t* buf, std::size_t n) = 0;
  // Why a read failed with `error`, for the message: the system's words.
  virtual std::string why_failed(int error) const;
};

class Reader {
 public:
  // Reads from `fd`, which the caller owns, through `buf` of `capacity` bytes.
  Reader(int fd, std::string_view name, std::uint8_t* buf, std::size_t capacity);
  // Reads the bytes of `first` (which must outlive the reader), then goes on
  // from `fd` through `buf`; with no descriptor (-1), `first` is all.
  Reader(std::string_view first, int fd, std::string_view name, std::uint8_t* buf,
         std::size_t capacity);
  // Reads the bytes of `data`, which must outlive the reader.
  Reader(std::string_view data, std::string_view name);
  // Reads from `source`, which must outlive the reader, through `buf`.
  Reader(ByteSource& source, std::string_view name, std::uint8_t* buf, std::size_t capacity);
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // The next byte, 0 to 255, or -1 at the end of the input.
  int get() {
    if (pos_ != end_) return *pos_++;
    return underflow();
  }

  // Buffers more input if none is left; false at the end of the input.
  // Consumes nothing.
  bool fill();

  // Consumes up to `n` bytes without looking at them; returns how many there
  // were before the input ended.
  std::size_t skip(std::size_t n);

  // Consumes up to `n` bytes into `dst`, copied in runs; returns how many
  // there were before the input ended.
  std::size_t take(std::uint8_t* dst, std::size_t n);

  // Bytes buffered and not yet consumed; more may follow after a refill.
  std::size_t buffered() const { return static_cast<std::size_t>(end_ - pos_); }
  const std::uint8_t* peek() const { return pos_; }
  void advance(std::size_t n) { pos_ += n; }

  // From now on every consumed byte also goes to `out`, until tee_end.
  void tee_begin(Writer& out) {
    tee_ = &out;
    mark_ = pos_;
  }
  // Forwards the bytes consumed since the last forward and stops the tee.
  void tee_end() {
    forward();
    tee_ = nullptr;
  }

  // How many bytes have been consumed since the start of the input.
  std::uint64_t offset() const { return start_offset_ + static_cast<std::uint64_t>(pos_ - start_); }

  // The name given for messages about this input.
  std::string_view name() const { return name_; }
  // The errno of a failed read, 0 if none has failed.
  int error() const { return error_; }
  // Whether a read has met the end of the input.
  bool at_end() const { return ended_; }
  // What is left to read is followed by a read that failed with `error`.
  void fail_after(int error) { pending_error_ = error; }

  // From now on every byte read from the descriptor or source is also
  // appended to `kept`, so that the input can be read again from memory.
  // `first` may be what `kept` holds: it is all handed out before anything
  // is appended.
  void keep_into(std::string* kept) { kept_ = kept; }

 private:
  int underflow();
  bool refill();
  void forward();
  [[noreturn]] void fail() const;

  const std::uint8_t* pos_ = nullptr;
  const std::uint8_t* end_ = nullptr;
  const std::uint8_t* mark_ = nullptr;
  const std::uint8_t* start_ = nullptr;  // where the buffered bytes begin
  std::uint64_t start_offset_ = 0;       // the input's offset of start_
  Writer* tee_ = nullptr;
  ByteSource* source_ = nullptr;
  int fd_ = -1;
  std::uint8_t* buf_ = nullptr;
  std::size_t capacity_ = 0;
  int error_ = 0;
  int pending_error_ = 0;
  bool ended_ = false;
  std::string* kept_ = nullptr;
  std::string name_;
};

// The rest of what `in` reads, to its end.
std::string read_to_end(Reader& in);

}  // namespace zoetrix
