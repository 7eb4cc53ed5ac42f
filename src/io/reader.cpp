#include "io/reader.h"

#include <cerrno>

#include "system/files.h"

namespace zoetrix {

Reader::Reader(int fd, std::string_view name, std::uint8_t* buf, std::size_t capacity)
    : pos_(buf),
      end_(buf),
      mark_(buf),
      start_(buf),
      fd_(fd),
      buf_(buf),
      capacity_(capacity),
      name_(name) {}

Reader::Reader(std::string_view data, std::string_view name)
    : pos_(reinterpret_cast<const std::uint8_t*>(data.data())),
      end_(pos_ + data.size()),
      mark_(pos_),
      start_(pos_),
      name_(name) {}

void Reader::forward() {
  if (tee_ != nullptr && pos_ != mark_) tee_->write(mark_, static_cast<std::size_t>(pos_ - mark_));
  mark_ = pos_;
}

Reader::Reader(ByteSource& source, std::string_view name, std::uint8_t* buf, std::size_t capacity)
    : Reader(-1, name, buf, capacity) {
  source_ = &source;
}

bool Reader::refill() {
  forward();
  if ((fd_ < 0 && source_ == nullptr) || error_ != 0) return false;
  std::ptrdiff_t n;
  do {
    n = source_ != nullptr ? source_->read(buf_, capacity_) : read_some(fd_, buf_, capacity_);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    if (n < 0) error_ = errno;
    return false;
  }
  start_offset_ += static_cast<std::uint64_t>(end_ - start_);
  pos_ = mark_ = start_ = buf_;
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
