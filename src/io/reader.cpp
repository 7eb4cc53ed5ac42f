/*
 * Implements a reader that hands out bytes from a window [pos_, end_). The window starts as the
 * caller's `first` span and is then replaced by `buf_` on each refill from the descriptor or
 * ByteSource. Every refill first forwards the bytes consumed so far to the tee, then raises any
 * earlier or pending error, which stops the run. Only after that does it read. End and errors stay
 * set once reached. skip, take and read_to_end work through fill and buffered, so bytes are
 * consumed in runs rather than one get at a time.
 */
#include "io/reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/stop.h"
#include "system/files.h"

namespace zoetrix {

std::string ByteSource::why_failed(int error) const {
  return error_words(error);
}

Reader::Reader(int fd, std::string_view name, std::uint8_t* buf, std::size_t capacity)
    : Reader(std::string_view(), fd, name, buf, capacity) {}

// Until the first refill, pos_, end_, mark_ and start_ all point into `first`. An empty `first`
// gives pos_ == end_, so the first get goes straight to refill.
Reader::Reader(std::string_view first, int fd, std::string_view name, std::uint8_t* buf,
               std::size_t capacity)
    : pos_(reinterpret_cast<const std::uint8_t*>(first.data())),
      end_(pos_ + first.size()),
      mark_(pos_),
      start_(pos_),
      fd_(fd),
      buf_(buf),
      capacity_(capacity),
      name_(name) {}

Reader::Reader(std::string_view data, std::string_view name) : Reader(data, -1, name, nullptr, 0) {}

Reader::Reader(ByteSource& source, std::string_view name, std::uint8_t* buf, std::size_t capacity)
    : Reader(-1, name, buf, capacity) {
  source_ = &source;
}

void Reader::forward() {
  // mark_ to pos_ is what was handed out since the last forward; it must go before refill
  // overwrites buf_.
  if (tee_ != nullptr && pos_ != mark_) tee_->write(mark_, static_cast<std::size_t>(pos_ - mark_));
  mark_ = pos_;
}

void Reader::fail() const {
  Message message{MessageKind::CannotRead, name_};
  message.detail = source_ != nullptr ? source_->why_failed(error_) : error_words(error_);
  stop_run(std::move(message));
}

bool Reader::refill() {
  forward();
  // The pending error takes effect only once the buffered bytes are used up, so what fail_after
  // leaves is still read.
  if (pending_error_ != 0) error_ = pending_error_;
  // error_ is never cleared, so every later refill stops the run again.
  if (error_ != 0) fail();
  if (ended_) return false;
  if (fd_ < 0 && source_ == nullptr) {
    ended_ = true;
    return false;
  }
  std::ptrdiff_t n;
  do {
    n = source_ != nullptr ? source_->read(buf_, capacity_) : read_some(fd_, buf_, capacity_);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    // A negative count with errno 0 still fails, as EIO.
    error_ = errno != 0 ? errno : EIO;
    fail();
  }
  if (n == 0) {
    ended_ = true;
    return false;
  }
  // Keeps offset() continuous: after a 10-byte `first`, the buffer's first byte is offset 10.
  start_offset_ += static_cast<std::uint64_t>(end_ - start_);
  pos_ = mark_ = start_ = buf_;
  end_ = buf_ + n;
  // Only bytes from the descriptor or source are kept, never `first`.
  if (kept_ != nullptr)
    kept_->append(reinterpret_cast<const char*>(buf_), static_cast<std::size_t>(end_ - buf_));
  return true;
}

int Reader::underflow() {
  return refill() ? *pos_++ : -1;
}

bool Reader::fill() {
  return pos_ != end_ || refill();
}

std::size_t Reader::skip(std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    std::size_t avail = buffered();
    if (avail == 0) {
      // underflow consumes one byte, counted here, and leaves the rest of the new window for the
      // next pass.
      if (underflow() < 0) break;
      ++done;
      continue;
    }
    // Example: n = 10 with 4 buffered gives a step of 4, then a refill for the remaining 6.
    std::size_t step = avail < n - done ? avail : n - done;
    pos_ += step;
    done += step;
  }
  return done;
}

std::size_t Reader::take(std::uint8_t* dst, std::size_t n) {
  std::size_t done = 0;
  while (done < n && fill()) {
    const std::size_t step = std::min(buffered(), n - done);
    std::memcpy(dst + done, pos_, step);
    pos_ += step;
    done += step;
  }
  return done;
}

std::string read_to_end(Reader& in) {
  std::string bytes;
  while (in.fill()) {
    bytes.append(reinterpret_cast<const char*>(in.peek()), in.buffered());
    in.advance(in.buffered());
  }
  return bytes;
}

}  // namespace zoetrix
