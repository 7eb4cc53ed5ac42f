/*
 * Parses arguments into whole-run settings and per-file Options. read_run_option fills
 * WholeRunOptions, passing long merge options to read_merge_option and dash-letter clusters to
 * read_cluster, and returns false for anything it does not take; read_option turns -DELAY, -R,G,B,
 * -lN and -dN into an Option of up to three ints. apply folds an Option into FrameSettings and
 * echo_line describes it. A malformed value stops the run through refuse, whose message carries
 * what is wrong and the form allowed.
 */
#include "driver/options.h"

#include <numeric>
#include <vector>

#include "base/format.h"
#include "base/stop.h"

namespace zoetrix {
namespace {

// The short summary; help_text carries the longer descriptions with examples, which its last line
// points to.
constexpr std::string_view kUsage =
    "\n"
    "Usage: zoetrix [OPTION | FILE[#FRAMES]]... > anim.gif\n"
    "       zoetrix [OPTION | FILE[#FRAMES]]... -o anim.gif\n"
    "       zoetrix -b [OPTION | FILE]...\n"
    "       zoetrix --info[=json] FILE...\n"
    "\n"
    "  For the files named after them:\n"
    "    -DELAY      delay in hundredths of a second, 0 to 65535 (default 50)\n"
    "    -R,G,B      transparent colour (default: each input's own, if any)\n"
    "    -lLOOPS     loop count before the first file, 0 for ever (default: none)\n"
    "    -dDISPOSAL  disposal method, 0 to 7 (default 2)\n"
    "  For the whole run:\n"
    "    -o FILE  -q  -a  --screen=fit  --screen=WxH  --share-palette\n"
    "    --bounce  --speed=F  @LIST  --  --help  --version\n"
    "  FRAMES: #N  #N-M  #N-  #-N (from the end)\n"
    "\n"
    "For what each option does, with an example: see zoetrix --help\n";

// What each numeric option allows, for reading it and for its message.
struct Range {
  const char* what;     // "the delay", "the red component", ...
  int most;             // the largest value allowed
  const char* allowed;  // what is allowed, for the message
};

// Shared by all three components, so any bad component gets the same guidance.
constexpr const char* kColourAllowed = "write -R,G,B with each component 0 to 255";
constexpr Range kDelay = {"the delay", 65535, "a delay is 0 to 65535 hundredths of a second"};
constexpr Range kLoops = {"the loop count", 65535,
                          "a loop count is 0 to 65535, and 0 loops for ever"};
constexpr Range kDisposal = {"the disposal", 7,
                             "a disposal is 0 to 7: 0 none, 1 leave the frame, 2 restore the "
                             "background, 3 restore what was there before"};
constexpr Range kComponents[3] = {{"the red component", 255, kColourAllowed},
                                  {"the green component", 255, kColourAllowed},
                                  {"the blue component", 255, kColourAllowed}};

// Marked noreturn so callers go straight on after a refusal, as read_screen_size does with the
// position of x.
[[noreturn]] void refuse(const std::string& arg, const std::string& what_is_wrong,
                         const char* allowed) {
  Message message{MessageKind::BadOption, arg};
  message.detail = what_is_wrong;
  message.allowed = allowed;
  stop_run(std::move(message));
}

// `digits` as a number within `range`: the whole text, decimal digits only.
int read_number(const std::string& arg, std::string_view digits, const Range& range) {
  // No sign is accepted, so -l alone, -l-1 or -+5 are all refused here.
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    refuse(arg, format("%s must be a whole number", range.what), range.allowed);
  }
  // Leading zeros are dropped; the min covers all-zero text: "000" has no non-zero, so first is 3,
  // significant is empty and the value is 0.
  const std::size_t first = std::min(digits.find_first_not_of('0'), digits.size());
  const std::string_view significant = digits.substr(first);
  long value = 0;
  // At most nine digits are summed, so value stays below 10^9 and cannot overflow even a 32-bit
  // long; longer text is refused below without being summed.
  for (char c : significant.substr(0, 9))
    value = value * 10 + (c - '0');
  // Example: delay text "0065536" gives significant "65536", value 65536 > 65535, refused as "the
  // delay 65536 is too large", shown without its leading zeros.
  if (significant.size() > 9 || value > range.most) {
    refuse(arg,
           format("%s %.*s is too large", range.what, static_cast<int>(significant.size()),
                  significant.data()),
           range.allowed);
  }
  return static_cast<int>(value);
}

Option read_colour(const std::string& arg) {
  std::vector<std::string_view> parts;
  // Skips the leading dash.
  std::string_view rest = std::string_view(arg).substr(1);
  // Splits on every comma and keeps empty parts: "-1,,3" gives three parts whose empty middle
  // read_number refuses, while "-1,2" gives two and is refused for its count.
  for (std::size_t comma; (comma = rest.find(',')) != std::string_view::npos;) {
    parts.push_back(rest.substr(0, comma));
    rest.remove_prefix(comma + 1);
  }
  parts.push_back(rest);
  if (parts.size() != 3) {
    refuse(arg, format("a transparent colour has three components, not %zu", parts.size()),
           kColourAllowed);
  }
  Option option{Option::Kind::Transparency};
  // Each component has its own Range, so the message names red, green or blue.
  for (int i = 0; i < 3; ++i)
    option.values[i] = read_number(arg, parts[static_cast<std::size_t>(i)], kComponents[i]);
  return option;
}

// `from` is where the digits start: 1 for a delay (just past the dash), 2 after -l or -d.
Option read_single(const std::string& arg, Option::Kind kind, std::size_t from,
                   const Range& range) {
  Option option{kind};
  option.values[0] = read_number(arg, std::string_view(arg).substr(from), range);
  return option;
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

ScreenSize read_screen_size(const std::string& arg, std::string_view size) {
  constexpr Range kWidth = {"the width", 65535,
                            "write --screen=fit or --screen=WIDTHxHEIGHT, "
                            "each 1 to 65535, for example --screen=640x480"};
  constexpr Range kHeight = {"the height", 65535, kWidth.allowed};
  // Only the first x splits: "640x480x2" leaves "480x2" as the height, which the digit check
  // refuses.
  const std::size_t x = size.find('x');
  if (x == std::string_view::npos) refuse(arg, "the screen is fit or a size", kWidth.allowed);
  const ScreenSize screen{static_cast<unsigned>(read_number(arg, size.substr(0, x), kWidth)),
                          static_cast<unsigned>(read_number(arg, size.substr(x + 1), kHeight))};
  // read_number accepts 0, so a zero side is refused separately.
  if (screen.width == 0 || screen.height == 0)
    refuse(arg, "a screen has no side of 0", kWidth.allowed);
  return screen;
}

void set_output(const std::string& arg, const std::string& file, WholeRunOptions& run) {
  constexpr const char* kAllowed = "give -o FILE once, for example -o anim.gif";
  // Empty when --output= has nothing after it or -o ends the arguments.
  if (file.empty()) refuse(arg, "the output file's name is missing", kAllowed);
  if (run.output) refuse(arg, "the output file is given twice", kAllowed);
  run.output = file;
}

// A speed such as 0.5 or 2: digits, with up to six after a point, from
// 0.001 to 1000, kept as the fraction it is; ",exact" after it keeps the
// delays it makes below 2 hundredths.
Speed read_speed(const std::string& arg, std::string_view given) {
  constexpr const char* kAllowed =
      "a speed is 0.001 to 1000, such as 0.5 for half speed or 2 for twice as fast";
  constexpr std::string_view kExact = ",exact";
  // The ",exact" suffix is removed before parsing, but Speed keeps the whole text as given.
  const bool exact = given.ends_with(kExact);
  const std::string_view text = exact ? given.substr(0, given.size() - kExact.size()) : given;
  // point is the index of the point, or the size when there is none; after is just past it, or the
  // size.
  const std::size_t point = std::min(text.find('.'), text.size());
  const std::size_t after = std::min(point + 1, text.size());
  // The integer and fractional digits joined, read as num over 10^decimals: "0.25" gives digits
  // "025", decimals 2, so 25/100, which the gcd reduces to 1/4; ".5" gives 1/2.
  const std::string digits = std::string(text.substr(0, point)) + std::string(text.substr(after));
  const std::size_t decimals = text.size() - after;
  // Refuses empty text, any other character (a second point among them) and a trailing point such
  // as "2.".
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos ||
      (point < text.size() && decimals == 0)) {
    refuse(arg, "the speed must be a number such as 0.5 or 2", kAllowed);
  }
  // Six decimals keep den at most 10^6.
  if (decimals > 6) refuse(arg, "the speed has more than six digits after the point", kAllowed);
  std::uint64_t den = 1;
  for (std::size_t k = 0; k < decimals; ++k)
    den *= 10;
  std::uint64_t num = 0;
  for (const char c : digits) {
    num = num * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after each digit, so a kept num never exceeds 1000 * den, at most 10^9, which the
    // uint32 casts below hold; "1000.5" gives 10005 > 10000 at its last digit.
    if (num > 1000 * den) refuse(arg, "the speed is too high", kAllowed);
  }
  // num/den below 0.001: "0.0009" is 9/10000 and 9000 < 10000, refused; "0.001" gives exactly 1000
  // and passes; "0" is refused here too.
  if (num * 1000 < den) refuse(arg, "the speed is too low", kAllowed);
  const std::uint64_t common = std::gcd(num, den);
  return Speed{static_cast<std::uint32_t>(num / common), static_cast<std::uint32_t>(den / common),
               std::string(given), exact};
}

void set_speed(const std::string& arg, std::string_view text, WholeRunOptions& run) {
  // A read speed always has non-empty text, since read_speed refuses empty digits, so empty text
  // means no speed yet.
  if (!run.merge.speed.text.empty()) {
    refuse(arg, "the speed is given twice", "give --speed once, for example --speed=0.5");
  }
  run.merge.speed = read_speed(arg, text);
}

void set_info(const std::string& arg, std::string_view format_name, WholeRunOptions& run) {
  constexpr const char* kAllowed = "write --info, --info=text or --info=json";
  if (run.info != InfoFormat::None) refuse(arg, "--info is given twice", kAllowed);
  if (format_name == "text") {
    run.info = InfoFormat::Text;
  } else if (format_name == "json") {
    run.info = InfoFormat::Json;
  } else {
    refuse(arg, "the format is text or json", kAllowed);
  }
}

void set_screen(const std::string& arg, std::string_view size, WholeRunOptions& run) {
  // fit and a size share one check, so any two --screen options are refused.
  if (run.fit_screen || run.merge.screen) {
    refuse(arg, "the screen is given twice",
           "give --screen once, for example --screen=fit or --screen=640x480");
  }
  if (size == "fit") {
    run.fit_screen = true;
  } else {
    run.merge.screen = read_screen_size(arg, size);
  }
}

// The argument after `args[i]`, which an option takes as its value; empty
// when there is none.
std::string value_after(const std::vector<Arg>& args, std::size_t& i) {
  // Advances i past the value taken, so the caller does not read it again; at the end of the
  // arguments i is left alone and the empty result is refused by the setter that receives it.
  return i + 1 < args.size() ? args[++i].text : std::string();
}

void set_batch(const std::string& arg, WholeRunOptions& run) {
  // Keeps the first argument that asked for batch mode, such as -qb before a later --batch.
  if (run.batch_arg.empty()) run.batch_arg = arg;
  run.batch = true;
}

// A cluster of one-letter options, such as -qa, possibly ending in -o with
// its file: -qoFILE, or -qo with the file after it.
bool read_cluster(const std::vector<Arg>& args, std::size_t& i, WholeRunOptions& run) {
  const std::string& arg = args[i].text;
  // end is the first character after the dash outside aqbOU; only o may follow them. "-qa" ends at
  // its size, "-qofile" stops at the o, and "-5" or "-d2" stop at once and return false for
  // read_option to take.
  const std::size_t end = std::min(arg.find_first_not_of("aqbOU", 1), arg.size());
  if (end < arg.size() && arg[end] != 'o') return false;
  for (std::size_t k = 1; k < end; ++k) {
    if (arg[k] == 'a') run.merge.all_frames = true;
    if (arg[k] == 'q') run.quiet = true;
    if (arg[k] == 'b') set_batch(arg, run);
    if (arg[k] == 'O') run.optimize = true;
    if (arg[k] == 'U') run.unoptimize = true;
  }
  // Recorded when a or U appears among the letters; npos from find_first_of never compares below
  // end.
  if (arg.find_first_of("aU") < end) run.merge_args.push_back(arg);
  if (end == arg.size()) return true;
  // "-qoout.gif" gives "out.gif"; a bare "-qo" takes the next argument.
  const std::string attached = arg.substr(end + 1);
  set_output(arg, attached.empty() ? value_after(args, i) : attached, run);
  return true;
}

// The long options that change how frames are merged, and whether `arg`
// was one of them.
bool read_merge_option(const std::vector<Arg>& args, std::size_t& i, WholeRunOptions& run) {
  const std::string arg = args[i].text;
  constexpr std::string_view kScreen = "--screen=";
  constexpr std::string_view kSpeed = "--speed=";
  if (arg == "--all-frames") {
    run.merge.all_frames = true;
  } else if (arg == "--share-palette") {
    run.merge.share_palette = true;
  } else if (arg == "--bounce") {
    run.bounce = true;
  } else if (arg == "--optimize") {
    run.optimize = true;
    return true;  // --info takes it: it tells what -O saves
  } else if (arg == "--unoptimize") {
    run.unoptimize = true;
  } else if (arg.starts_with(kScreen)) {
    set_screen(arg, std::string_view(arg).substr(kScreen.size()), run);
  } else if (arg == "--screen") {
    const std::string size = value_after(args, i);
    // The message shows both words, such as "--screen 640x0".
    set_screen(arg + " " + size, size, run);
  } else if (arg.starts_with(kSpeed)) {
    set_speed(arg, std::string_view(arg).substr(kSpeed.size()), run);
  } else if (arg == "--speed") {
    const std::string speed = value_after(args, i);
    set_speed(arg + " " + speed, speed, run);
  } else {
    return false;
  }
  // Each option here but --optimize is recorded; for the two-word forms only the option word is
  // kept.
  run.merge_args.push_back(arg);
  return true;
}

}  // namespace

bool read_run_option(const std::vector<Arg>& args, std::size_t& i, WholeRunOptions& run) {
  // start is kept so output_arg can join the option with a value that value_after consumed.
  const std::size_t start = i;
  const std::string& arg = args[i].text;
  constexpr std::string_view kOutput = "--output=";
  constexpr std::string_view kInfo = "--info=";
  const bool had_output = run.output.has_value();
  if (arg == "--quiet") {
    run.quiet = true;
  } else if (arg == "--batch") {
    set_batch(arg, run);
  } else if (arg == "--info") {
    set_info(arg, "text", run);
  } else if (arg.starts_with(kInfo)) {
    set_info(arg, std::string_view(arg).substr(kInfo.size()), run);
  } else if (read_merge_option(args, i, run)) {
    return true;
  } else if (arg.starts_with(kOutput)) {
    set_output(arg, arg.substr(kOutput.size()), run);
  } else if (arg == "--output") {
    set_output(arg, value_after(args, i), run);
  } else if (arg.size() > 1 && arg[0] == '-' && arg[1] != '-') {
    if (!read_cluster(args, i, run)) return false;
  } else {
    return false;
  }
  // Set only by the argument that first gave the output: ["-qo", "a.gif"] leaves start 0 and i 1,
  // so "-qo a.gif".
  if (run.output && !had_output) {
    run.output_arg = i > start ? args[start].text + " " + args[i].text : args[start].text;
  }
  return true;
}

std::optional<Option> read_option(const std::string& arg) {
  // Returned empty for text that is no option: empty, without a leading dash, or the dash alone.
  if (arg.empty() || arg[0] != '-' || arg == "-") return std::nullopt;
  const char kind = arg.size() > 1 ? arg[1] : '\0';
  // Example: "-,1,2" goes here and its empty first component is refused; "-l1,2" has kind l, so it
  // is read as a loop count and fails the whole-number check.
  if (arg.find(',') != std::string::npos && (is_digit(kind) || kind == ',')) {
    return read_colour(arg);
  }
  if (is_digit(kind)) return read_single(arg, Option::Kind::Delay, 1, kDelay);
  if (kind == 'l') return read_single(arg, Option::Kind::Loops, 2, kLoops);
  if (kind == 'd') return read_single(arg, Option::Kind::Disposal, 2, kDisposal);
  stop_run(MessageKind::UnknownOption, arg);
}

void apply(const Option& option, FrameSettings& settings) {
  const int* v = option.values;
  switch (option.kind) {
    case Option::Kind::Delay:
      settings.delay = v[0];
      settings.delay_given = true;
      break;
    case Option::Kind::Transparency:
      // Red in the low byte, then green, then blue: -255,0,0 gives 255 and -0,0,1 gives 65536; the
      // result is never negative, which batch.cpp's test transparent_colour >= 0 relies on to tell
      // a given colour.
      settings.transparent_colour = v[0] | v[1] << 8 | v[2] << 16;
      break;
    case Option::Kind::Loops:
      settings.loop_count = v[0];
      settings.loop_count_given = true;
      break;
    case Option::Kind::Disposal:
      settings.disposal = v[0];
      settings.disposal_given = true;
      break;
  }
}

std::string echo_line(const Option& option) {
  const int* v = option.values;
  switch (option.kind) {
    case Option::Kind::Delay:
      // Example: 150 prints "Delay: 150 (1.50 secs)".
      return format("Delay: %d (%.2f secs)\n", v[0], v[0] / 100.0);
    case Option::Kind::Transparency:
      return format("Transparency: %d %d %d\n", v[0], v[1], v[2]);
    case Option::Kind::Loops:
      return format("Loops: %d\n", v[0]);
    case Option::Kind::Disposal:
      return format("DisposalMode: %d\n", v[0]);
  }
  // Reached only when kind holds a value outside the four handled.
  return {};
}

// A view of a constexpr literal, valid for the whole run.
std::string_view usage_text() {
  return kUsage;
}

}  // namespace zoetrix
