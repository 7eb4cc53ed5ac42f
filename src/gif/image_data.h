// The image data copier: one image's compressed data, copied byte for byte.
#pragma once

#include "base/message.h"
#include "gif/lzw_tracker.h"
#include "io/reader.h"
#include "io/writer.h"

namespace zoetrix {

// Copies the data of one image of `width` x `height` pixels from `in` to
// `out`: the minimum code size byte, the sub-blocks up to the end code
// (followed by `tracker`), and the rest of the sub-blocks through the block
// terminator. Data that ends before its end code or its last pixel, draws
// past its last pixel, is cut short after its end code, or holds a code no
// decoder can follow is reported to `warnings`; data cut short before its
// end code, or whose code chains run in a circle, ends the run.
void copy_image_data(Reader& in, Writer& out, LzwTracker& tracker, unsigned width, unsigned height,
                     WarningSink& warnings, const LzwTracker::Tracing* tracing = nullptr);

}  // namespace zoetrix
