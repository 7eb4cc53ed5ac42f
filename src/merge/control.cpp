// Frame control blocks: the graphic control extension in front of every
// frame (delay, disposal, transparent colour) and the application extension
// that makes viewers loop the animation.

#include <cstdlib>

#include "driver/the_end.h"
#include "merge/merge.h"

namespace zoetrix {
namespace {

// The entry of `cmap` nearest to the requested colour by the sum of the
// component distances; ties go to the lowest index.
std::int32_t transparent_index(MergeState& st, const std::uint8_t* cmap, std::int32_t count) {
  if (count == 0) {
    st.log->say("Transparent not matched, no colour table, col #0 used now\n");
    return 0;
  }
  // Components above 255 spill into the next one's bits: blue is all of the
  // value from bit 16 up.
  const std::int32_t tr = st.transp & 0xFF;
  const std::int32_t tg = (st.transp >> 8) & 0xFF;
  const std::int32_t tb = st.transp >> 16;
  std::int32_t best = 768;
  std::int32_t index = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::uint8_t* c = cmap + 3 * i;
    std::int32_t d = std::abs(c[0] - tr) + std::abs(c[1] - tg) + std::abs(c[2] - tb);
    if (d < best) {
      best = d;
      index = i;
    }
  }
  if (best != 0) {
    const std::uint8_t* c = cmap + 3 * index;
    st.log->say(format("Transparent not matched fully, col #%d (%d,%d,%d) used now\n", index, c[0],
                       c[1], c[2]));
  }
  return index;
}

}  // namespace

void GIF_Control_Blocks(MergeState& st, Writer& out, int first_file, const std::uint8_t* cmap,
                        std::int32_t count) {
  if (st.delay >= 0 || st.transp >= 0) {
    const std::int32_t index = st.transp >= 0 ? transparent_index(st, cmap, count) : 0;
    // The disposal value is not limited to its three bits: larger values
    // reach the reserved bits, as given.
    const std::uint32_t fields =
        (static_cast<std::uint32_t>(st.disposal) << 2) | (st.transp >= 0 ? 1U : 0U);
    const auto delay = static_cast<std::uint32_t>(st.delay);
    const std::uint8_t block[8] = {0x21,
                                   0xF9,
                                   0x04,
                                   static_cast<std::uint8_t>(fields),
                                   static_cast<std::uint8_t>(delay),
                                   static_cast<std::uint8_t>(delay >> 8),
                                   static_cast<std::uint8_t>(index),
                                   0x00};
    out.write(block, sizeof block);
  }
  if (first_file && st.repeats >= 0) {
    const auto loops = static_cast<std::uint32_t>(st.repeats);
    const std::uint8_t block[19] = {0x21,
                                    0xFF,
                                    0x0B,
                                    'N',
                                    'E',
                                    'T',
                                    'S',
                                    'C',
                                    'A',
                                    'P',
                                    'E',
                                    '2',
                                    '.',
                                    '0',
                                    0x03,
                                    0x01,
                                    static_cast<std::uint8_t>(loops),
                                    static_cast<std::uint8_t>(loops >> 8),
                                    0x00};
    out.write(block, sizeof block);
  }
}

}  // namespace zoetrix
