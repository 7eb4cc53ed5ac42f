/*
 * Buffers output bound for a descriptor or a string, and reads input through a buffer the caller
 * supplies. Writer gathers bytes in buf_ and emits them on flush or when they do not fit, sending
 * data as large as the buffer straight out. After a failed write, failed_ drops all later output.
 * Reader walks pos_ to end_ over either a fixed string or a buffer it refills, and before each
 * refill it hands the bytes consumed since mark_ to tee_.
 */
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "driver/the_end.h"
#include "io/reader.h"
#include "io/writer.h"

namespace zoetrix {

Writer::Writer(int fd, bool report_errors, std::size_t capacity)
    : fd_(fd), report_errors_(report_errors), buf_(capacity) {}

Writer::Writer(std::string* sink, std::size_t capacity) : sink_(sink), buf_(capacity) {}

void Writer::flush() {
  drain();
}

void Writer::drain() {
  std::size_t n = pos_;
  // pos_ is zeroed before emit, so the buffer counts as empty whatever emit does.
  pos_ = 0;
  emit(buf_.data(), n);
}

void Writer::write_slow(const std::uint8_t* data, std::size_t n) {
  drain();
  // Example: with a 4096-byte buffer, 5000 bytes go straight out after the drain, while 100 bytes
  // are copied in to wait.
  if (n >= buf_.size()) {
    emit(data, n);
    return;
  }
  std::memcpy(buf_.data(), data, n);
  pos_ = n;
}

void Writer::emit(const std::uint8_t* data, std::size_t n) {
  if (failed_ || n == 0) return;
  if (sink_ != nullptr) {
    sink_->append(reinterpret_cast<const char*>(data), n);
    return;
  }
  while (n > 0) {
    ssize_t w = ::write(fd_, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      failed_ = true;
      // Without reporting, the failure stays silent, and every later emit returns at once because
      // failed_ is set.
      if (!report_errors_) return;
      int e = w < 0 ? errno : EIO;
      TheEnd1(std::string("Can't write to standard output: ") + std::strerror(e) + "\n");
    }
    data += w;
    n -= static_cast<std::size_t>(w);
  }
}

Reader::Reader(int fd, std::string_view name, std::uint8_t* buf, std::size_t capacity)
    : pos_(buf), end_(buf), mark_(buf), fd_(fd), buf_(buf), capacity_(capacity), name_(name) {}

Reader::Reader(std::string_view data, std::string_view name)
    : pos_(reinterpret_cast<const std::uint8_t*>(data.data())),
      end_(pos_ + data.size()),
      mark_(pos_),
      name_(name) {}

void Reader::forward() {
  if (tee_ != nullptr && pos_ != mark_) tee_->write(mark_, static_cast<std::size_t>(pos_ - mark_));
  mark_ = pos_;
}

bool Reader::refill() {
  forward();
  // A string reader has fd_ -1 and gives nothing more. A read error is kept in error_ and stops
  // all later reads.
  if (fd_ < 0 || error_ != 0) return false;
  ssize_t n;
  do {
    n = ::read(fd_, buf_, capacity_);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    if (n < 0) error_ = errno;
    return false;
  }
  pos_ = mark_ = buf_;
  end_ = buf_ + n;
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
      // With nothing buffered, underflow refills and consumes one byte, counted here. The loop
      // then takes the rest from the new buffer.
      if (underflow() < 0) break;
      ++done;
      continue;
    }
    std::size_t step = avail < n - done ? avail : n - done;
    pos_ += step;
    done += step;
  }
  return done;
}

}  // namespace zoetrix
