// What the options ask of each frame merged after them.
#pragma once

#include <cstdint>

namespace zoetrix {

struct FrameSettings {
  std::int32_t delay = 50;  // hundredths of a second
  // Red | green << 8 | blue << 16; negative: no transparent colour asked for.
  std::int32_t transparent_colour = -1;
  std::int32_t disposal = 2;
  std::int32_t loop_count = -1;  // negative: no loop block

  // Which of them an option set. Merging every image of the inputs, the
  // others come from each frame's own graphic control block. (A transparent
  // colour is set when it is not negative.)
  bool delay_given = false;
  bool disposal_given = false;
  bool loop_count_given = false;
};

}  // namespace zoetrix
