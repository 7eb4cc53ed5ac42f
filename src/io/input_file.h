// Opening an input file for the merge.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "io/reader.h"

namespace zoetrix {

// An input file open for reading, with a Reader over it; closed when it goes.
class InputFile {
 public:
  // Opens `name` for reading through `buffer`; the name "-" stands for
  // standard input, which messages call "standard input". A file that cannot
  // be opened, or is a directory, ends the run with "Can't open NAME for
  // reading.".
  InputFile(const std::string& name, std::span<std::uint8_t> buffer);
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  Reader& reader() { return *reader_; }

 private:
  // Closes the file also when opening it fails half-way; standard input is
  // left open.
  struct Descriptor {
    int fd = -1;
    bool owned = true;
    ~Descriptor();
  };
  Descriptor file_;
  std::optional<Reader> reader_;
};

// The input name that stands for standard input.
inline constexpr std::string_view kStandardInput = "-";

// What messages call the input named `name`.
inline std::string shown_name(const std::string& name) {
  return name == kStandardInput ? std::string("standard input") : name;
}

// The read buffer size that suits input files.
inline constexpr std::size_t kInputBufferSize = std::size_t{1} << 17;

}  // namespace zoetrix
