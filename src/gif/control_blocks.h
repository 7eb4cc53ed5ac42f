// Frame control blocks: the graphic control extension in front of a frame
// (delay, disposal, transparent colour) and the application extension that
// makes viewers loop the animation.
#pragma once

#include <cstdint>

#include "base/message.h"
#include "gif/gif_format.h"
#include "gif/gif_reading.h"
#include "io/writer.h"

namespace zoetrix {

// The index of the entry of `table` nearest to `colour` (red | green << 8 |
// blue << 16) by the sum of the component distances, ties going to the
// lowest index; an inexact match, or no table at all, is reported to
// `warnings`.
int match_transparent(std::int32_t colour, const ColourTable& table, WarningSink& warnings);

void write_graphic_control(Writer& out, const FrameControl& control);

void write_loop_block(Writer& out, int loop_count);

}  // namespace zoetrix
