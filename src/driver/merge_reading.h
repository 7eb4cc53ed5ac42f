// One reading of an input as a merge or a rewrite reads it: the file, or
// with -U its frames made whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/unoptimize.h"
#include "io/input_file.h"

namespace zoetrix {

// One reading of an input as the merge reads it: the file, or with -U its
// frames as the whole screens they showed; what -U finds wrong with the file
// is said when the reading is done.
class MergeReading {
 public:
  // Reads `input` through `read_buffer`; with `unoptimize`, its frames
  // made whole, what is wrong with it said to `warnings` (naming frames
  // when `name_frames`) when the reading is done.
  MergeReading(Input& input, std::span<std::uint8_t> read_buffer, Reading reading, bool unoptimize,
               bool name_frames, WarningSink& warnings);

  Reader& reader() { return unoptimized_ ? unoptimized_->reader() : file_.reader(); }

  // All of it, read to its end.
  std::string whole();

 private:
  InputFile file_;
  std::optional<UnoptimizedReading> unoptimized_;
};

}  // namespace zoetrix
