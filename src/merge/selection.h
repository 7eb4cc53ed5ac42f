// Frame selections: which frames of an input become frames of the output,
// and in what order.
//
// A selection is written after a file name and a '#': one frame (#3), a
// range (#3-7, or #7-3 backwards), a range through the last frame (#3-),
// with any end counted from the end when it is negative (#-1 is the last
// frame, #0--2 all but the last). Frames count from 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/message.h"

namespace zoetrix {

struct Selection {
  std::int64_t first = 0;
  // The other end of a range; none for a single frame, or for a range
  // through the last frame.
  std::optional<std::int64_t> last;
  bool through_last = false;
};

// Reads the text after a '#'; nothing when it is no selection.
std::optional<Selection> parse_selection(std::string_view text);

// The frames `selection` picks from an input of `count` frames, in order;
// nothing when one of its ends lies beyond them.
std::optional<std::vector<std::size_t>> resolve(const Selection& selection, std::size_t count);

// The frames `selection` (written `text`) picks from the input `name`, or
// every frame without one, from a look that found `images` images and, when
// it ended early, `fault`. Ends the run when the input could not be read to
// its first image, or the selection lies beyond its frames.
std::vector<std::size_t> picked_frames(const std::optional<Selection>& selection,
                                       const std::string& text, const std::string& name,
                                       std::size_t images, const std::optional<Message>& fault);

// Some frames of one input, in the order they are played.
struct Pick {
  std::size_t input = 0;  // the input they come from, by its place among the picks' inputs
  std::vector<std::size_t> frames;
};

// What a bounce plays after the picks `forward`: the same frames backward,
// without the last frame (just shown) and the first (shown next, when the
// animation loops). Picks left with no frame are left out.
std::vector<Pick> played_back(const std::vector<Pick>& forward);

// Warnings on their way out, for a merge that plays frames back: what was
// said of the frames when they were merged first is not said again on the
// way back, where only a frame that no longer follows the frame it was
// drawn over is news.
class PlayedBackWarnings final : public WarningSink {
 public:
  explicit PlayedBackWarnings(WarningSink& out) : out_(out) {}
  // From now on the frames merged are played back.
  void turn_back() { back_ = true; }
  void warn(const Message& message) override {
    if (!back_ || message.kind == MessageKind::ReorderedFrameDepends) out_.warn(message);
  }

 private:
  WarningSink& out_;
  bool back_ = false;
};

// How a pick's frames read as a selection: "#4" or "#8-1"; frames that are
// no range read as their first and last.
std::string selection_text(const std::vector<std::size_t>& frames);

}  // namespace zoetrix
