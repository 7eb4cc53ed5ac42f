// The run settings: what the options ask of every frame merged after them.
#pragma once

#include <cstdint>

namespace zoetrix {

struct RunSettings {
  std::int32_t delay = 50;  // hundredths of a second; negative: no control block
  // Red | green << 8 | blue << 16; negative: no transparent colour.
  std::int32_t transparent_colour = -1;
  std::int32_t disposal = 2;
  std::int32_t loop_count = -1;  // negative: no loop block
};

}  // namespace zoetrix
