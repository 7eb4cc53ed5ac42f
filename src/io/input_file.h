// The inputs of a run: each opened once, before anything is written, and
// read through an InputFile each time the run reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "io/reader.h"
#include "system/files.h"

namespace zoetrix {

// The input name that stands for standard input.
inline constexpr std::string_view kStandardInput = "-";

// What messages call the input named `name`.
inline std::string shown_name(const std::string& name) {
  return name == kStandardInput ? std::string("standard input") : name;
}

// The read buffer size that suits input files.
inline constexpr std::size_t kInputBufferSize = std::size_t{1} << 17;

// The largest file that is read whole as soon as it is opened.
inline constexpr std::size_t kSmallFile = std::size_t{1} << 16;

// What a run keeps of its inputs between opening them and reading them:
// small files read whole while these bytes last, larger ones open while
// these descriptors last; the others are opened again by name when read.
struct InputRoom {
  std::size_t bytes = std::size_t{8} << 20;
  std::size_t descriptors = descriptors_to_keep();
};

// An input of the run. What it is comes from its open descriptor (one open,
// one look at it). What is read of it is kept in memory where the run must
// read it again and cannot (standard input, a FIFO, a device), or where it
// is named several times, so that each input is read once.
class Input {
 public:
  // Opens `name`; "-" is standard input. A name that cannot be opened, or
  // is a directory, ends the run with "Can't open NAME for reading.".
  explicit Input(const std::string& name);
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // Keeps what the run needs until the input is read: a small regular file
  // is read whole now, in one call, while `room` allows (a read that fails
  // ends the run when the input is read); a larger one stays open while
  // `room` allows.
  void settle(InputRoom& room);

  const std::string& name() const { return name_; }
  // What messages call it.
  std::string_view shown() const;
  std::optional<FileIdentity> identity() const { return identity_; }
  // Its size when opened, of a regular file; 0 for another.
  std::uint64_t size() const { return size_; }
  // A regular file named by its name, which can be read again from its
  // start.
  bool rereadable() const { return rereadable_; }
  // Whether what is read of it is kept for the readings after.
  bool keeps_what_is_read() const { return !rereadable_ || shared_; }

  // It is named by more than one argument: read once, kept.
  void mark_shared() { shared_ = true; }
  bool shared() const { return shared_; }

  // All of its bytes, read to its end (once) and kept until release.
  std::string_view whole(std::span<std::uint8_t> buffer);

  // Nothing reads it again: what is kept goes, and its descriptor is closed.
  void release();

 private:
  friend class InputFile;

  void read_small_file(std::uint64_t size);
  int descriptor_for_reading();
  void after_reading(const Reader& reader, bool kept);
  void close();

  std::string name_;
  std::optional<FileIdentity> identity_;
  std::uint64_t size_ = 0;  // of a regular file, when opened
  bool rereadable_ = false;
  bool shared_ = false;
  int fd_ = -1;
  bool owned_ = true;             // standard input is left open
  bool keep_descriptor_ = false;  // it stays open between readings
  std::string kept_;              // what has been read of it and kept
  bool whole_ = false;            // kept_ is all of it
  bool read_before_ = false;      // a reading has moved its descriptor
  int read_error_ = 0;            // the errno of a read that failed when it was opened
};

// How a reading is followed.
enum class Reading {
  Again,  // the input is read again later in the run
  Last,   // nothing reads it after: it is released when the reading ends
};

// One reading of an input, from its start.
class InputFile {
 public:
  InputFile(Input& input, std::span<std::uint8_t> buffer, Reading reading);
  // Opens `name` for this reading alone.
  InputFile(const std::string& name, std::span<std::uint8_t> buffer);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  Reader& reader() { return *reader_; }

 private:
  std::unique_ptr<Input> own_;  // opened for this reading alone
  Input& input_;
  Reading reading_;
  bool keeping_ = false;
  std::optional<Reader> reader_;
};

}  // namespace zoetrix
