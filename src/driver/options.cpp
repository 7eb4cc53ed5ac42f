#include "driver/options.h"

#include <vector>

#include "base/format.h"
#include "base/stop.h"

namespace zoetrix {
namespace {

constexpr std::string_view kUsage =
    "\nUsage:\nzoetrix [-<r>,<g>,<b>] [-<delay>] [-l<loops>] [-d<disp>] *.gif > anim.gif\n\n"
    "   -<r>,<g>,<b>   set transparency, ie -192,192,192, default: no transparency\n"
    "   -<delay>       set delay of between images in 1/100th secs, ie -100\n"
    "                      default 50 (0.5secs)\n"
    "   -l<loops>      set loop counter, ie -l0 (ever) or -l1000, default no loops\n"
    "   -d<disposal>   set disposal 0 = no action, 1 = no dispose,\n"
    "                               2 = restore background, 3 = restore previous\n"
    "                      default 2\n"
    "\n   You have to use 'clean'-GIFs! For secure use 87a-GIFs like XV and Corel-Draw\n"
    "   normaly generates. With Paint-Shop-Pro 3.1 it doesn't work!\n"
    "   For more Information look at\n"
    "          man zoetrix\n"
    "\n";

// What each numeric option allows, for reading it and for its message.
struct Range {
  const char* what;     // "the delay", "the red component", ...
  int most;             // the largest value allowed
  const char* allowed;  // what is allowed, for the message
};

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

[[noreturn]] void refuse(const std::string& arg, const std::string& what_is_wrong,
                         const char* allowed) {
  stop_run(format("Bad option %s: %s; %s; see zoetrix --help\n", arg.c_str(), what_is_wrong.c_str(),
                  allowed));
}

// `digits` as a number within `range`: the whole text, decimal digits only.
int read_number(const std::string& arg, std::string_view digits, const Range& range) {
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    refuse(arg, format("%s must be a whole number", range.what), range.allowed);
  }
  const std::size_t first = std::min(digits.find_first_not_of('0'), digits.size());
  const std::string_view significant = digits.substr(first);
  long value = 0;
  for (char c : significant.substr(0, 9))
    value = value * 10 + (c - '0');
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
  std::string_view rest = std::string_view(arg).substr(1);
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
  for (int i = 0; i < 3; ++i)
    option.values[i] = read_number(arg, parts[static_cast<std::size_t>(i)], kComponents[i]);
  return option;
}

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
  const std::size_t x = size.find('x');
  if (x == std::string_view::npos) refuse(arg, "the screen is fit or a size", kWidth.allowed);
  const ScreenSize screen{static_cast<unsigned>(read_number(arg, size.substr(0, x), kWidth)),
                          static_cast<unsigned>(read_number(arg, size.substr(x + 1), kHeight))};
  if (screen.width == 0 || screen.height == 0)
    refuse(arg, "a screen has no side of 0", kWidth.allowed);
  return screen;
}

void set_output(const std::string& arg, const std::string& file, RunOptions& run) {
  constexpr const char* kAllowed = "give -o FILE once, for example -o anim.gif";
  if (file.empty()) refuse(arg, "the output file's name is missing", kAllowed);
  if (run.output) refuse(arg, "the output file is given twice", kAllowed);
  run.output = file;
}

}  // namespace

bool read_run_option(const std::vector<Arg>& args, std::size_t& i, RunOptions& run) {
  const std::string& arg = args[i].text;
  constexpr std::string_view kScreen = "--screen=";
  constexpr std::string_view kOutput = "--output=";
  if (arg == "-q" || arg == "--quiet") {
    run.quiet = true;
  } else if (arg == "-a" || arg == "--all-frames") {
    run.merge.all_frames = true;
  } else if (arg == "--share-palette") {
    run.merge.share_palette = true;
  } else if (arg == "--screen=fit") {
    run.fit_screen = true;
  } else if (arg.starts_with(kScreen)) {
    run.merge.screen = read_screen_size(arg, std::string_view(arg).substr(kScreen.size()));
  } else if (arg.starts_with(kOutput)) {
    set_output(arg, arg.substr(kOutput.size()), run);
  } else if (arg == "-o") {
    set_output(arg, i + 1 < args.size() ? args[++i].text : std::string(), run);
  } else {
    return false;
  }
  return true;
}

std::optional<Option> read_option(const std::string& arg) {
  if (arg.empty() || arg[0] != '-' || arg == "-") return std::nullopt;
  const char kind = arg.size() > 1 ? arg[1] : '\0';
  if (arg.find(',') != std::string::npos && (is_digit(kind) || kind == ',')) {
    return read_colour(arg);
  }
  if (is_digit(kind)) return read_single(arg, Option::Kind::Delay, 1, kDelay);
  if (kind == 'l') return read_single(arg, Option::Kind::Loops, 2, kLoops);
  if (kind == 'd') return read_single(arg, Option::Kind::Disposal, 2, kDisposal);
  throw Stop{format("Unknown option %s: the options are listed below; a file name that begins "
                    "with '-' can be given as ./%s\n",
                    arg.c_str(), arg.c_str()) +
                 std::string(kUsage),
             kExitFailure};
}

void apply(const Option& option, RunSettings& settings) {
  const int* v = option.values;
  switch (option.kind) {
    case Option::Kind::Delay:
      settings.delay = v[0];
      settings.delay_given = true;
      break;
    case Option::Kind::Transparency:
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
      return format("Delay: %d (%.2f secs)\n", v[0], v[0] / 100.0);
    case Option::Kind::Transparency:
      return format("Transparency: %d %d %d\n", v[0], v[1], v[2]);
    case Option::Kind::Loops:
      return format("Loops: %d\n", v[0]);
    case Option::Kind::Disposal:
      return format("DisposalMode: %d\n", v[0]);
  }
  return {};
}

std::string_view usage_text() {
  return kUsage;
}

}  // namespace zoetrix
