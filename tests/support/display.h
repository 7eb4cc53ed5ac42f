// What a viewer shows of a GIF, frame by frame: decoded by giflib and
// composed here by the rules browsers follow, apart from the program's own
// code, so that it can judge the frame engine.
//
// The canvas starts transparent. Each frame is drawn with its own colour
// table, else the global one (an index beyond the table is opaque black),
// leaving its transparent index, cut to the screen. Before the next frame
// the frame's disposal (from the last graphic control block before it) acts
// on its rectangle: 2 clears it to transparent, 3 and 4 put back what was
// there before the frame, the others leave it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fixture {

struct ShownFrame {
  // Red, green, blue, alpha per pixel, row by row; a transparent pixel is
  // all zero.
  std::vector<std::uint8_t> rgba;
  int delay = 0;  // hundredths of a second, as written
};

struct Shown {
  bool ok = false;
  std::string error;
  int width = 0, height = 0;
  std::optional<int> loop_count;
  std::vector<ShownFrame> frames;
};

Shown shown_frames(const std::string& gif);

// How the two GIFs differ in what they show, or nothing when they show the
// same pixels at the same times and loop alike. Times are compared twice:
// as browsers play them (a delay of 0 or 1 shows for 10 hundredths) and as
// written; in both, a frame that shows what the one before showed only
// lengthens it.
std::string display_difference(const std::string& expected, const std::string& actual);

}  // namespace fixture
