#include "driver/run.h"

#include <string>
#include <vector>

#include "args/args.h"
#include "base/format.h"
#include "base/stop.h"
#include "base/version.h"
#include "io/input_file.h"
#include "merge/merge.h"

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
    "          https://zoetrix.example.org/\n"
    "\n";

bool is_space(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

enum class ArgKind { Transparency, Delay, Loops, Disposal, BadOption, File };

// Tells what an argument is, by the option patterns in their order; `v`
// receives the numbers of an option.
ArgKind classify(const std::string& arg, std::int32_t v[3]) {
  if (scan_option(arg, "-%u,%u,%u", v) == 3) return ArgKind::Transparency;
  if (scan_option(arg, "-%u", v) == 1) return ArgKind::Delay;
  if (scan_option(arg, "-l%d", v) == 1) return ArgKind::Loops;
  if (scan_option(arg, "-d%d", v) == 1) return ArgKind::Disposal;
  if (!arg.empty() && arg[0] == '-') return ArgKind::BadOption;
  return ArgKind::File;
}

// What one run keeps while it walks the arguments.
struct Run {
  RunSettings settings;
  Merger merger;
  std::vector<std::uint8_t> read_buffer = std::vector<std::uint8_t>(kInputBufferSize);
};

[[noreturn]] void usage(int status) {
  throw Stop{std::string(kUsage), status};
}

// Takes one argument of the run: an option changes the settings, anything
// else is a file merged at once.
void take_argument(Run& run, const std::string& arg, Writer& err) {
  RunSettings& settings = run.settings;
  std::int32_t v[3];
  switch (classify(arg, v)) {
    case ArgKind::Transparency:
      // The components are combined as parsed, without masking.
      settings.transparent_colour = static_cast<std::int32_t>(
          static_cast<std::uint32_t>(v[0]) | (static_cast<std::uint32_t>(v[1]) << 8) |
          (static_cast<std::uint32_t>(v[2]) << 16));
      err.say(format("Transparency: %d %d %d\n", v[0], v[1], v[2]));
      break;
    case ArgKind::Delay:
      settings.delay = v[0];
      err.say(format("Delay: %d (%.2f secs)\n", settings.delay, settings.delay / 100.0));
      break;
    case ArgKind::Loops:
      settings.loop_count = v[0];
      err.say(format("Loops: %d\n", settings.loop_count));
      break;
    case ArgKind::Disposal:
      settings.disposal = v[0];
      err.say(format("DisposalMode: %d\n", settings.disposal));
      break;
    case ArgKind::BadOption:
      usage(kExitFailure);
    case ArgKind::File: {
      err.say(format("Merging %s ...\n", arg.c_str()));
      InputFile file(arg, run.read_buffer);
      run.merger.add_file(file.reader(), settings);
      break;
    }
  }
}

bool names_a_file(const std::vector<Arg>& args) {
  std::int32_t v[3];
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (classify(args[i].text, v) == ArgKind::File) return true;
  }
  return false;
}

// --help and --version answer on standard output and end the run; the first
// of them on the command line wins.
bool answer_help_or_version(const std::vector<Arg>& args, Writer& out) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i].text == "--help") {
      out.write(kUsage.substr(1));  // without the leading empty line
    } else if (args[i].text == "--version") {
      out.write("zoetrix " + std::string(kVersion) + "\n");
    } else {
      continue;
    }
    out.flush();
    return true;
  }
  return false;
}

}  // namespace

int scan_option(std::string_view arg, std::string_view pattern, std::int32_t values[3]) {
  std::size_t i = 0;
  int converted = 0;
  for (std::size_t p = 0; p < pattern.size(); ++p) {
    if (pattern[p] != '%') {
      if (i >= arg.size() || arg[i] != pattern[p]) break;
      ++i;
      continue;
    }
    ++p;  // the conversion letter: %u and %d read alike
    while (i < arg.size() && is_space(arg[i]))
      ++i;
    bool negative = false;
    if (i < arg.size() && (arg[i] == '+' || arg[i] == '-')) negative = arg[i++] == '-';
    if (i >= arg.size() || arg[i] < '0' || arg[i] > '9') break;
    std::uint32_t n = 0;
    while (i < arg.size() && arg[i] >= '0' && arg[i] <= '9') {
      n = n * 10U + static_cast<std::uint32_t>(arg[i++] - '0');
    }
    if (negative) n = 0U - n;
    if (converted < 3) values[converted] = static_cast<std::int32_t>(n);
    ++converted;
  }
  return converted;
}

void write_banner(Writer& err) {
  err.say(
      format("=== Zoetrix Rev %s === GIF frames into one animated GIF89a\n"
             "    Copies every frame's compressed data as it is, without decoding it.\n"
             "    Free software, with no warranty.\n",
             std::string(kVersion).c_str()));
}

// The run after the banner: every argument in turn, then the trailer.
void merge_arguments(const std::vector<Arg>& args, Writer& out, Writer& err, bool out_is_terminal) {
  if (args.size() <= 1) usage(kExitOk);
  if (out_is_terminal && names_a_file(args)) {
    stop_run(
        "Not writing GIF data to a terminal; redirect standard output, "
        "for example: zoetrix *.gif > anim.gif\n");
  }
  Run run{{}, Merger(out, err)};
  for (std::size_t i = 1; i < args.size(); ++i)
    take_argument(run, args[i].text, err);
  run.merger.finish();
  out.flush();
}

int run_program(int argc, char** argv, Platform& platform, Writer& out, Writer& err,
                bool out_is_terminal) {
  try {
    std::vector<Arg> args;
    args.reserve(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i)
      args.push_back(Arg{argv[i]});
    expand_wildcards(args, platform);
    expand_response_files(args, platform);
    if (answer_help_or_version(args, out)) return kExitOk;
    write_banner(err);
    merge_arguments(args, out, err, out_is_terminal);
    return kExitOk;
  } catch (const Stop& stop) {
    err.say(stop.message);
    // What was written before the stop stays written.
    try {
      out.flush();
    } catch (const Stop& failed) {
      err.say(failed.message);
      return kExitFailure;
    }
    return stop.status;
  }
}

}  // namespace zoetrix
