/*
 * MergeReading opens the input once and, with -U, layers an UnoptimizedReading over that file's
 * reader; whole() drains whichever reader is active.
 */
#include "driver/merge_reading.h"

namespace zoetrix {

MergeReading::MergeReading(Input& input, std::span<std::uint8_t> read_buffer, Reading reading,
                           bool unoptimize, bool name_frames, WarningSink& warnings)
    : file_(input, read_buffer, reading) {
  if (unoptimize)
    unoptimized_.emplace(file_.reader(), std::string(input.shown()), name_frames, warnings);
}

std::string MergeReading::whole() {
  return read_to_end(reader());
}

}  // namespace zoetrix
