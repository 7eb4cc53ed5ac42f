// Merging the files of a plan into one animation.
#pragma once

#include "base/message.h"
#include "driver/plan.h"
#include "io/writer.h"
#include "merge/frame_settings.h"

namespace zoetrix {

// Merges the files of `plan` into `out`, trailer and all, with `start` the
// settings in force before its first step. Looks into the inputs first where
// the plan needs it (a fitting screen, the loop count to keep, the frames of
// a selection or of a bounce), so that a selection beyond an input's frames
// is refused before anything is written. Progress lines go to `err` unless
// the plan is quiet.
void write_animation(Plan& plan, Writer& out, Writer& err, WarningSink& warnings,
                     const FrameSettings& start = {});

}  // namespace zoetrix
