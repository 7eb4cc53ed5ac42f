// The options of the command line: what each one sets, and its echo line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "args/args.h"
#include "merge/frame_settings.h"
#include "merge/merge.h"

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

// What --info writes.
enum class InfoFormat { None, Text, Json };

// Options that hold for the whole run, wherever they stand.
struct WholeRunOptions {
  std::optional<std::string> output;   // -o FILE: the file to write instead of standard output
  bool quiet = false;                  // -q: no banner, echo or progress lines
  bool fit_screen = false;             // --screen=fit
  bool bounce = false;                 // --bounce: the frames forward, then backward
  bool batch = false;                  // -b: each input rewritten into itself
  InfoFormat info = InfoFormat::None;  // --info: what the inputs hold, instead of a merge
  bool optimize = false;               // -O: the animation in fewer bytes, every pixel as shown
  bool unoptimize = false;             // -U: each input's frames as the whole screens shown
  MergeOptions merge;                  // -a, --screen=WxH, --share-palette, --speed
  // The arguments as given, for refusing what cannot go together: -o's, the
  // first -b, and each one that changes how frames are merged (but -O,
  // which --info takes to tell what it saves).
  std::string output_arg;
  std::string batch_arg;
  std::vector<std::string> merge_args;
};

// Reads `args[i]` as an option for the whole run into `run`: -q, -a, -b,
// -O, -U, their long names and a cluster of them (-qa); -o FILE, -oFILE,
// --output=FILE and --output FILE; --screen=fit, --screen=WxH and --screen
// with the size after it; --share-palette; --bounce; --speed=F and --speed
// F; --info and --info=FORMAT (text or json). `i` is moved past the
// arguments taken. False when `args[i]` is no such option. Ends the run with
// one line naming the argument when it is one but malformed, or one given
// twice that can be given once.
bool read_run_option(const std::vector<Arg>& args, std::size_t& i, WholeRunOptions& run);

// The argument that ends the options: every argument after it is a file.
inline constexpr std::string_view kEndOfOptions = "--";

// Sets what `option` sets.
void apply(const Option& option, FrameSettings& settings);

// The line that echoes `option` on standard error.
std::string echo_line(const Option& option);

// The usage text, as errors print it.
std::string_view usage_text();

}  // namespace zoetrix
