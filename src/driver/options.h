// The options of the command line: what each one sets, and its echo line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "merge/settings.h"

namespace zoetrix {

struct Option {
  enum class Kind { Delay, Transparency, Loops, Disposal };
  Kind kind = Kind::Delay;
  int values[3] = {0, 0, 0};  // the number, or red, green and blue
};

// Reads `arg` as an option: -<delay>, -<r>,<g>,<b>, -l<loops> or -d<disposal>,
// each number the whole rest of the argument in decimal digits and within
// what it sets. Returns nothing when `arg` is not an option (a file name).
// Ends the run with one line naming the argument when it is an option that
// is malformed or out of range, and with that line and the usage text when
// it is no option at all.
std::optional<Option> read_option(const std::string& arg);

// Sets what `option` sets.
void apply(const Option& option, RunSettings& settings);

// The line that echoes `option` on standard error.
std::string echo_line(const Option& option);

// The usage text, as errors print it.
std::string_view usage_text();

}  // namespace zoetrix
