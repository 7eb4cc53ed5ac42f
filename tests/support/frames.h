// Comparing the frames of an edited animation with the frames of its
// inputs: byte for byte, and as giflib decodes them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/merge_check.h"
#include "support/decode.h"

namespace fixture {

// An output frame's origin: frame `frame` (counted from 0) of the GIF `gif`.
struct FrameOf {
  const Bytes* gif;
  std::size_t frame;
};

// Whether `out` is a whole GIF whose frames are those of `origins`, in that
// order: each with the image descriptor's place and size and the image data
// of its origin byte for byte, and with its pixels and colours as giflib
// decodes them. `decoded` receives the decoded output.
inline testing::AssertionResult same_frames(const Bytes& out, const std::vector<FrameOf>& origins,
                                            DecodedGif* decoded = nullptr) {
  zoetrix::check::ParsedGif parsed;
  if (std::string e = zoetrix::check::parse_gif(out, parsed); !e.empty()) {
    return testing::AssertionFailure() << "the output does not parse: " << e;
  }
  if (parsed.frames.size() != origins.size()) {
    return testing::AssertionFailure() << parsed.frames.size() << " frames, not " << origins.size();
  }
  const DecodedGif got = decode_gif(out);
  if (!got.ok) return testing::AssertionFailure() << "giflib: " << got.error;
  for (std::size_t i = 0; i < origins.size(); ++i) {
    const auto layouts = zoetrix::check::read_all_layouts(*origins[i].gif);
    const DecodedGif in = decode_gif(*origins[i].gif);
    const std::size_t f = origins[i].frame;
    if (f >= layouts.size() || !in.ok || f >= in.frames.size()) {
      return testing::AssertionFailure() << "frame " << i << ": no frame " << f << " in its input";
    }
    const auto& frame = parsed.frames[i];
    if (frame.descriptor.substr(0, 8) != layouts[f].descriptor.substr(0, 8) ||
        frame.data != layouts[f].data) {
      return testing::AssertionFailure()
             << "frame " << i << " is not frame " << f << " of its input byte for byte";
    }
    if (got.frames[i].indices != in.frames[f].indices || got.frames[i].rgb != in.frames[f].rgb) {
      return testing::AssertionFailure()
             << "frame " << i << " decodes unlike frame " << f << " of its input";
    }
  }
  if (decoded != nullptr) *decoded = got;
  return testing::AssertionSuccess();
}

}  // namespace fixture
