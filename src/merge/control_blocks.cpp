#include "merge/control_blocks.h"

#include <cstdlib>
#include <cstring>

#include "base/format.h"

namespace zoetrix {
namespace {

// The entry of `table` nearest to the requested colour by the sum of the
// component distances; ties go to the lowest index.
int transparent_index(std::int32_t colour, const ColourTable& table, Writer& log) {
  if (table.entries == 0) {
    log.say("Transparent not matched, no colour table, col #0 used now\n");
    return 0;
  }
  // Components above 255 spill into the next one's bits: blue is all of the
  // value from bit 16 up.
  const int red = colour & 0xFF;
  const int green = (colour >> 8) & 0xFF;
  const int blue = colour >> 16;
  int best = 768;
  int index = 0;
  for (int i = 0; i < table.entries; ++i) {
    const std::uint8_t* c = &table.rgb[3 * static_cast<std::size_t>(i)];
    const int distance = std::abs(c[0] - red) + std::abs(c[1] - green) + std::abs(c[2] - blue);
    if (distance < best) {
      best = distance;
      index = i;
    }
  }
  if (best != 0) {
    const std::uint8_t* c = &table.rgb[3 * static_cast<std::size_t>(index)];
    log.say(format("Transparent not matched fully, col #%d (%d,%d,%d) used now\n", index, c[0],
                   c[1], c[2]));
  }
  return index;
}

// `transparent_index` is the index to mark transparent, if any.
void write_graphic_control(Writer& out, const RunSettings& settings,
                           std::optional<int> transparent_index) {
  // The disposal value is not limited to its three bits: larger values reach
  // the reserved bits, as given.
  const std::uint32_t fields =
      (static_cast<std::uint32_t>(settings.disposal) << 2) | (transparent_index ? 1U : 0U);
  const auto delay = static_cast<std::uint32_t>(settings.delay);
  const std::uint8_t block[8] = {kExtensionIntroducer,
                                 kGraphicControlLabel,
                                 0x04,
                                 static_cast<std::uint8_t>(fields),
                                 static_cast<std::uint8_t>(delay),
                                 static_cast<std::uint8_t>(delay >> 8),
                                 static_cast<std::uint8_t>(transparent_index.value_or(0)),
                                 0x00};
  out.write(block, sizeof block);
}

void write_loop_block(Writer& out, std::int32_t loop_count) {
  const auto loops = static_cast<std::uint32_t>(loop_count);
  std::uint8_t block[19] = {kExtensionIntroducer, 0xFF, 0x0B};
  std::memcpy(block + 3, "NETSCAPE2.0", 11);
  block[14] = 0x03;
  block[15] = 0x01;
  block[16] = static_cast<std::uint8_t>(loops);
  block[17] = static_cast<std::uint8_t>(loops >> 8);
  block[18] = 0x00;
  out.write(block, sizeof block);
}

}  // namespace

void write_control_blocks(Writer& out, const RunSettings& settings, const ColourTable& drawn_with,
                          std::optional<std::uint8_t> input_transparent, bool first_file,
                          Writer& log) {
  std::optional<int> transparent = input_transparent;
  if (settings.transparent_colour >= 0) {
    transparent = transparent_index(settings.transparent_colour, drawn_with, log);
  }
  if (settings.delay >= 0 || transparent) write_graphic_control(out, settings, transparent);
  if (first_file && settings.loop_count >= 0) write_loop_block(out, settings.loop_count);
}

}  // namespace zoetrix
