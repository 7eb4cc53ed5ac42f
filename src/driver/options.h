// The options of the command line: what each one sets, and its echo line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "args/args.h"
#include "merge/merge.h"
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

// Options that hold for the whole run, wherever they stand.
struct RunOptions {
  std::optional<std::string> output;  // -o FILE: the file to write instead of standard output
  bool quiet = false;                 // -q: no banner, echo or progress lines
  bool fit_screen = false;            // --screen=fit
  MergeOptions merge;                 // -a, --screen=WxH, --share-palette
};

// Reads `args[i]` as an option for the whole run into `run`; -o takes the
// argument after it as well, and `i` is moved past what was taken. False
// when `args[i]` is no such option. Ends the run with one line naming the
// argument when it is one but malformed.
bool read_run_option(const std::vector<Arg>& args, std::size_t& i, RunOptions& run);

// Sets what `option` sets.
void apply(const Option& option, RunSettings& settings);

// The line that echoes `option` on standard error.
std::string echo_line(const Option& option);

// The usage text, as errors print it.
std::string_view usage_text();

}  // namespace zoetrix
