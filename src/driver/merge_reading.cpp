#include "driver/merge_reading.h"

namespace zoetrix {

MergeReading::MergeReading(Input& input, std::span<std::uint8_t> read_buffer, Reading reading,
                           bool unoptimize, bool name_frames, WarningSink& warnings)
    : file_(input, read_buffer, reading) {
  if (!unoptimize) return;
  const std::string name(input.shown());
  warnings_.emplace(warnings, name, name_frames);
  unoptimized_.emplace(file_.reader(), *warnings_, true);
  buffer_.resize(kUnoptimizedBufferSize);
  reader_.emplace(*unoptimized_, name, buffer_.data(), buffer_.size());
}

MergeReading::~MergeReading() {
  try {
    if (warnings_) warnings_->flush();
  } catch (...) {
    // Warnings are written where a failure is not reported.
  }
}

std::string MergeReading::whole() {
  Reader& in = reader();
  std::string bytes;
  while (in.fill()) {
    bytes.append(reinterpret_cast<const char*>(in.peek()), in.buffered());
    in.advance(in.buffered());
  }
  return bytes;
}

}  // namespace zoetrix
