// Frame control blocks: the graphic control extension in front of every
// frame (delay, disposal, transparent colour) and the application extension
// that makes viewers loop the animation.
#pragma once

#include <cstdint>
#include <optional>

#include "io/writer.h"
#include "merge/gif_format.h"
#include "merge/settings.h"

namespace zoetrix {

// Writes a frame's graphic control block and, for the first file, the loop
// block, as `settings` ask. A transparent colour the settings ask for is
// looked up in `drawn_with`, the colour table the frame is drawn with (an
// inexact match is reported to `log`); without one, the frame keeps the
// transparent index its input marked, `input_transparent`.
void write_control_blocks(Writer& out, const RunSettings& settings, const ColourTable& drawn_with,
                          std::optional<std::uint8_t> input_transparent, bool first_file,
                          Writer& log);

}  // namespace zoetrix
