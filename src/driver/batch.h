// -b: each input rewritten into itself, one at a time.
#pragma once

#include "base/message.h"
#include "driver/plan.h"
#include "driver/run.h"
#include "io/writer.h"

namespace zoetrix {

// Rewrites every file of `plan` into itself with the options before it,
// keeping every block it holds (see merge/rewrite.h); standard input is
// written to `out`. A file that
// fails is left as it was and named on `err`, and the others go on. Returns
// the exit status: 1 when any failed.
int rewrite_files(Plan& plan, Writer& out, Writer& err, const OutputTarget& target,
                  WarningSink& warnings);

}  // namespace zoetrix
