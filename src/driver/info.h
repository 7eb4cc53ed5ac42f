// --info: what each input holds, read once and written as text or JSON.
#pragma once

#include "base/message.h"
#include "driver/plan.h"
#include "io/writer.h"

namespace zoetrix {

// Writes what every file of `plan` holds to `out` (or to the file given
// with -o), and each input's damage to `warnings`. Returns the exit status: 1
// when any input is damaged.
int inspect_files(Plan& plan, Writer& out, WarningSink& warnings);

}  // namespace zoetrix
