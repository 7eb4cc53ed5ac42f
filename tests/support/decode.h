// Decoding GIF bytes with giflib, an independent decoder, for checks.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace fixture {

struct DecodedFrame {
  int left = 0, top = 0, width = 0, height = 0;
  bool interlaced = false;
  std::vector<unsigned char> indices;  // row by row, de-interlaced
  std::vector<unsigned char> rgb;      // indices looked up in the colour table in effect
  bool has_control = false;            // a graphic control block stood before it
  int disposal = 0, delay = 0, transparent = -1;
};

struct DecodedGif {
  bool ok = false;
  std::string error;
  int width = 0, height = 0;
  std::optional<int> loop_count;  // from an application loop block
  std::vector<DecodedFrame> frames;
};

DecodedGif decode_gif(const std::string& bytes);

}  // namespace fixture
