/*
 * Finds the table entry for a transparent colour and writes the two control extensions as fixed
 * byte blocks. The graphic control block carries the disposal, the transparency flag, a
 * little-endian delay and the transparent index. The application block carries a loop count.
 */
#include "gif/control_blocks.h"

#include <cstdlib>
#include <cstring>

namespace zoetrix {

int match_transparent(std::int32_t colour, const ColourTable& table, WarningSink& warnings) {
  // With no table, index 0 is returned after the warning.
  if (table.entries == 0) {
    warnings.warn({MessageKind::TransparentWithoutTable});
    return 0;
  }
  const int red = colour & 0xFF;
  const int green = (colour >> 8) & 0xFF;
  const int blue = (colour >> 16) & 0xFF;
  // 768 is above the largest possible distance, 3 × 255 = 765, so the first entry always replaces
  // it.
  int best = 768;
  int index = 0;
  for (int i = 0; i < table.entries; ++i) {
    const std::uint8_t* c = &table.rgb[3 * static_cast<std::size_t>(i)];
    const int distance = std::abs(c[0] - red) + std::abs(c[1] - green) + std::abs(c[2] - blue);
    // For colour 0x0000FF (red 255) against entries (250,0,0) and (255,0,10), the distances are 5
    // and 10, so index 0 is chosen and warned of as inexact.
    if (distance < best) {
      best = distance;
      index = i;
    }
  }
  if (best != 0) {
    const std::uint8_t* c = &table.rgb[3 * static_cast<std::size_t>(index)];
    Message message{MessageKind::TransparentInexact};
    message.number = {index, c[0], c[1], c[2]};
    warnings.warn(message);
  }
  return index;
}

void write_graphic_control(Writer& out, const FrameControl& control) {
  // The disposal is shifted to bit 2 and the transparency flag is bit 0; a delay of 300 goes out
  // as 0x2C, 0x01.
  const auto fields =
      static_cast<std::uint32_t>(control.disposal << 2 | (control.transparent ? 1 : 0));
  const auto delay = static_cast<std::uint32_t>(control.delay);
  const std::uint8_t block[8] = {kExtensionIntroducer,
                                 kGraphicControlLabel,
                                 0x04,
                                 static_cast<std::uint8_t>(fields),
                                 static_cast<std::uint8_t>(delay),
                                 static_cast<std::uint8_t>(delay >> 8),
                                 control.transparent.value_or(0),
                                 0x00};
  out.write(block, sizeof block);
}

void write_loop_block(Writer& out, int loop_count) {
  const auto loops = static_cast<std::uint32_t>(loop_count);
  std::uint8_t block[19] = {kExtensionIntroducer, 0xFF, 0x0B};
  std::memcpy(block + 3, "NETSCAPE2.0", 11);
  block[14] = 0x03;
  block[15] = 0x01;
  // The loop count is written little-endian, only its low 16 bits.
  block[16] = static_cast<std::uint8_t>(loops);
  block[17] = static_cast<std::uint8_t>(loops >> 8);
  block[18] = 0x00;
  out.write(block, sizeof block);
}

}  // namespace zoetrix
