// Unoptimising an input: the GIF read from a Reader, given out again as a
// GIF whose every frame is a whole-screen image of what a viewer showed at
// that moment. It is a ByteSource, so the merge reads it as it reads any
// input, one frame at a time: memory stays at a few screens.
//
// Each frame is decoded, composed as browsers compose it and written as one
// image covering the screen, with its delay, disposal 2 and, where nothing
// shows, a transparent index. A moment that needs more than 256 colours
// (frames with different tables) cannot be one image: that frame keeps its
// own image, drawn over the whole screen before it, with a warning. Damage
// in the input is found and worded as the merge words it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/input_warnings.h"
#include "engine/recompose.h"
#include "gif/gif_reading.h"
#include "gif/lzw_tracker.h"
#include "io/reader.h"
#include "io/writer.h"

namespace zoetrix {

class UnoptimizedInput final : public ByteSource {
 public:
  // Reads `in`; with `every_image` false, only its first image (whether
  // more follow is warned of, as the merge warns of it). `warnings` hears
  // of the input's damage and names the stops.
  UnoptimizedInput(Reader& in, InputWarnings& warnings, bool every_image,
                   std::size_t max_pixels = RecomposeOptions{}.max_pixels);

  std::ptrdiff_t read(std::uint8_t* buf, std::size_t n) override;

 private:
  enum class Step { Header, Frame, Trailer, Done };
  // Writes the next part of the output: the header, one frame, or the end.
  void produce();
  void start();
  void next_frame();

  Reader& in_;
  InputWarnings& warnings_;
  bool every_image_;
  RecomposeOptions options_;
  std::string out_;
  std::size_t served_ = 0;
  Writer writer_;
  Step step_ = Step::Header;
  std::optional<Recomposer> recomposer_;
  LzwTracker tracker_;
  ImageExtensions extensions_;  // before the next image
  std::string data_;            // the current image's data, as the merge would copy it
  std::size_t frame_ = 0;
};

// A reading of `in` with its frames made whole: what is wrong with `in` is
// said to `warnings` (naming frames when `name_frames`) when the reading is
// done.
class UnoptimizedReading {
 public:
  UnoptimizedReading(Reader& in, const std::string& name, bool name_frames, WarningSink& warnings);
  ~UnoptimizedReading();
  UnoptimizedReading(const UnoptimizedReading&) = delete;
  UnoptimizedReading& operator=(const UnoptimizedReading&) = delete;

  Reader& reader() { return reader_; }

  // All of it, read to its end.
  std::string whole();

 private:
  static constexpr std::size_t kBufferSize = std::size_t{1} << 16;

  InputWarnings warnings_;
  UnoptimizedInput input_;
  std::vector<std::uint8_t> buffer_;
  Reader reader_;
};

}  // namespace zoetrix
