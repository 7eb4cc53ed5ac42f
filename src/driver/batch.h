// -b: each input rewritten into itself, one at a time.
#pragma once

#include "base/message.h"
#include "driver/plan.h"
#include "driver/run.h"
#include "io/input_file.h"
#include "io/writer.h"
#include "merge/frame_settings.h"

namespace zoetrix {

// Rewrites every file of `plan` into itself with the options before it,
// keeping every block it holds (see merge/rewrite.h); standard input is
// written to `out`. A file that
// fails is left as it was and named on `err`, and the others go on. Returns
// the exit status: 1 when any failed.
int rewrite_files(Plan& plan, Writer& out, Writer& err, const OutputTarget& target,
                  WarningSink& warnings);

// Writes to `out` what -b makes of `input` with `settings` and the options
// of `plan`, through the optimizer with -O; `reading` says whether the input
// is read again after. What stops the rewrite ends it, as it ends -b's.
void rewrite_to(const Plan& plan, Input& input, const FrameSettings& settings, Reading reading,
                Writer& out, WarningSink& warnings);

}  // namespace zoetrix
