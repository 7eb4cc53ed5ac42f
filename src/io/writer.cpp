#include "io/writer.h"

#include <cerrno>
#include <cstring>

#include "base/stop.h"
#include "io/system_io.h"

namespace zoetrix {

Writer::Writer(int fd, bool report_errors, std::size_t capacity, std::string name)
    : fd_(fd), name_(std::move(name)), report_errors_(report_errors), buf_(capacity) {}

Writer::Writer(std::string* sink, std::size_t capacity) : sink_(sink), buf_(capacity) {}

void Writer::flush() {
  drain();
}

void Writer::drain() {
  std::size_t n = pos_;
  pos_ = 0;
  emit(buf_.data(), n);
}

void Writer::write_slow(const std::uint8_t* data, std::size_t n) {
  drain();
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
    const std::ptrdiff_t w = write_some(fd_, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      failed_ = true;
      if (!report_errors_) return;
      int e = w < 0 ? errno : EIO;
      stop_run("Can't write to " + name_ + ": " + std::strerror(e) + "\n");
    }
    data += w;
    n -= static_cast<std::size_t>(w);
  }
}

}  // namespace zoetrix
