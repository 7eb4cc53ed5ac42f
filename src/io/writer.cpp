/*
 * Implements the writer's slow paths. put and write fill buf_ inline; a run that does not fit or
 * is long goes through write_slow or drain to emit. emit routes the bytes to a string, a ByteSink
 * or a descriptor. handed_on_ counts every byte leaving the buffer, even after a failure, so
 * written() keeps growing. Once failed_ is set, emit drops everything.
 */
#include "io/writer.h"

#include <cerrno>
#include <cstring>

#include "base/stop.h"
#include "system/files.h"

namespace zoetrix {

Writer::Writer(int fd, bool report_errors, std::size_t capacity, std::string name)
    : fd_(fd),
      name_(std::move(name)),
      report_errors_(report_errors),
      buf_(new std::uint8_t[capacity]),
      capacity_(capacity) {}

Writer::Writer(std::string* sink, std::size_t capacity)
    : sink_(sink), buf_(new std::uint8_t[capacity]), capacity_(capacity) {}

Writer::Writer(ByteSink* sink, std::string name, std::size_t capacity)
    : name_(std::move(name)),
      byte_sink_(sink),
      buf_(new std::uint8_t[capacity]),
      capacity_(capacity) {}

void Writer::flush() {
  drain();
}

void Writer::drain() {
  std::size_t n = pos_;
  // The buffer is emptied before emit, so if emit stops the run, a later flush does not send these
  // bytes again.
  pos_ = 0;
  emit(buf_.get(), n);
}

void Writer::write_slow(const std::uint8_t* data, std::size_t n) {
  // Example with the default 131072-byte buffer: a 65536-byte run goes out from where it is. A
  // 100-byte run that did not fit is copied in after a drain instead.
  if (n >= capacity_ / 2) {
    // A long run (image data passed on by a reader) goes out from where it
    // is, in one call with what is buffered before it, and is not copied.
    const std::size_t buffered = pos_;
    pos_ = 0;
    emit(buf_.get(), buffered, data, n);
    return;
  }
  drain();
  std::memcpy(buf_.get(), data, n);
  pos_ = n;
}

void Writer::emit(const std::uint8_t* head, std::size_t head_size, const std::uint8_t* tail,
                  std::size_t tail_size) {
  handed_on_ += head_size + tail_size;
  // Returning on zero bytes keeps a zero-length write from reaching the descriptor, where a count
  // of 0 is taken as failure.
  if (failed_ || head_size + tail_size == 0) return;
  if (sink_ != nullptr) {
    sink_->append(reinterpret_cast<const char*>(head), head_size);
    if (tail_size > 0) sink_->append(reinterpret_cast<const char*>(tail), tail_size);
    return;
  }
  if (byte_sink_ != nullptr) {
    if ((head_size > 0 && !byte_sink_->take(head, head_size)) ||
        (tail_size > 0 && !byte_sink_->take(tail, tail_size))) {
      fail(EIO);
    }
    return;
  }
  emit_to_descriptor(head, head_size, tail, tail_size);
}

void Writer::fail(int error) {
  // Set before stopping, so the flush in the stop's handler discards instead of failing again.
  failed_ = true;
  Message message{MessageKind::CannotWrite, name_};
  message.detail = error_words(error);
  stop_run(std::move(message));
}

void Writer::emit_to_descriptor(const std::uint8_t* head, std::size_t head_size,
                                const std::uint8_t* tail, std::size_t tail_size) {
  struct Part {
    const std::uint8_t* data;
    std::size_t size;
  };
  Part parts[2] = {{head, head_size}, {tail, tail_size}};
  // emit guarantees at least one non-empty part; empty parts are skipped.
  Part* part = head_size > 0 ? parts : parts + 1;
  Part* const end = tail_size > 0 ? parts + 2 : parts + 1;
  while (part != end) {
    const Part* second = part + 1 != end ? part + 1 : nullptr;
    const std::ptrdiff_t w = write_some_two(
        fd_, part->data, part->size, second ? second->data : nullptr, second ? second->size : 0);
    if (w < 0 && errno == EINTR) continue;
    // A count of 0 would otherwise loop forever, so it fails as EIO.
    if (w <= 0) {
      const int error = w < 0 ? errno : EIO;
      if (!report_errors_) {
        failed_ = true;
        return;
      }
      fail(error);
    }
    // Past what was written: whole parts, then into the part it stopped in.
    auto written = static_cast<std::size_t>(w);
    // Example: head 5, tail 10, w = 8 drops the head and moves 3 into the tail, leaving 7.
    while (part != end && written >= part->size) {
      written -= part->size;
      ++part;
    }
    if (part != end) {
      part->data += written;
      part->size -= written;
    }
  }
}

}  // namespace zoetrix
