// Buffered byte sink over a file descriptor or a string in memory.
//
// The merge writes a byte or a short run at a time; the writer gathers them
// into one large buffer and hands it to the sink when it fills up, so the cost
// per byte is a store and a compare. A long run (half the buffer or more: the
// image data a reader passes on) is not copied but handed over from where it
// is, together with what is buffered before it, in one call. A write failure on a file descriptor
// is reported once, by throwing a fatal stop that names the cause; after that the writer discards
// everything, so the code that handles the stop can flush without meeting the same failure again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace zoetrix {

// Where a writer's bytes go when they go neither to a descriptor nor to a
// string: a program's own function, for one.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Takes `size` bytes; false when it cannot.
  virtual bool take(const std::uint8_t* data, std::size_t size) = 0;
};

class Writer {
 public:
  // Writes to `fd`. With `report_errors` false a failing sink is silently
  // ignored: that is how standard error is written, since there is nowhere
  // left to report its failure.
  // `name` says what the sink is in the message of a failed write.
  explicit Writer(int fd, bool report_errors = true, std::size_t capacity = 1 << 17,
                  std::string name = "standard output");
  // Appends to `*sink`.
  explicit Writer(std::string* sink, std::size_t capacity = 1 << 12);
  // Hands the bytes to `sink`; a failure is reported as one of `name`.
  Writer(ByteSink* sink, std::string name, std::size_t capacity = 1 << 17);
  ~Writer() = default;
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void put(int byte) {
    if (pos_ == capacity_) drain();
    buf_[pos_++] = static_cast<std::uint8_t>(byte);
  }

  void write(const void* data, std::size_t n) {
    if (n <= capacity_ - pos_ && n < capacity_ / 2) {
      std::memcpy(buf_.get() + pos_, data, n);
      pos_ += n;
      return;
    }
    write_slow(static_cast<const std::uint8_t*>(data), n);
  }
  void write(std::string_view s) { write(s.data(), s.size()); }

  // Hands everything buffered to the sink.
  void flush();

  // How many bytes have been written, handed on or not.
  std::uint64_t written() const { return handed_on_ + pos_; }

  // Writes a message and hands it on at once, as standard error wants.
  void say(std::string_view message) {
    write(message);
    flush();
  }

 private:
  void drain();
  void write_slow(const std::uint8_t* data, std::size_t n);
  // Hands `head` and then `tail` to the sink.
  void emit(const std::uint8_t* head, std::size_t head_size, const std::uint8_t* tail = nullptr,
            std::size_t tail_size = 0);
  void emit_to_descriptor(const std::uint8_t* head, std::size_t head_size, const std::uint8_t* tail,
                          std::size_t tail_size);
  [[noreturn]] void fail(int error);

  int fd_ = -1;
  std::string name_;
  std::string* sink_ = nullptr;
  ByteSink* byte_sink_ = nullptr;
  bool report_errors_ = true;
  bool failed_ = false;
  // Not cleared when made: only the bytes before pos_ are ever read.
  std::unique_ptr<std::uint8_t[]> buf_;
  std::size_t capacity_ = 0;
  std::size_t pos_ = 0;
  std::uint64_t handed_on_ = 0;  // bytes that left the buffer
};

}  // namespace zoetrix
