#include "driver/run.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "args/args.h"
#include "base/format.h"
#include "base/stop.h"
#include "base/version.h"
#include "driver/help.h"
#include "driver/options.h"
#include "io/input_file.h"
#include "merge/merge.h"

namespace zoetrix {
namespace {

// One argument of the command line, read: an option, or a file to merge.
struct Step {
  std::string text;
  std::optional<Option> option;
  bool left_out = false;  // a file that is the output itself
};

// The whole command line, read and checked before anything is written.
struct Plan {
  std::vector<Step> steps;
  std::size_t files = 0;  // files to merge
};

Plan read_command_line(const std::vector<Arg>& args) {
  Plan plan;
  for (std::size_t i = 1; i < args.size(); ++i) {
    Step step{args[i].text, read_option(args[i].text)};
    if (!step.option) ++plan.files;
    plan.steps.push_back(std::move(step));
  }
  return plan;
}

[[noreturn]] void nothing_to_merge() {
  stop_run(
      "Nothing to merge: the command line names no GIF file; name the files after the "
      "options, for example: zoetrix -100 *.gif > anim.gif\n");
}

// Every file must be there to be read before the first byte of output; a
// file that is the output itself is left out.
void check_inputs(Plan& plan, const OutputTarget& target, Writer& err) {
  for (Step& step : plan.steps) {
    if (step.option) continue;
    const FileCheck check = check_file(step.text);
    if (!check.readable) stop_run(format("Can't open %s for reading.\n", step.text.c_str()));
    if (target.identity && check.identity == target.identity) {
      err.say(format("Leaving out %s: it is the file the animation is being written to\n",
                     step.text.c_str()));
      step.left_out = true;
      --plan.files;
    }
  }
}

// An option that can change no frame is echoed all the same, then warned of.
void warn_if_without_effect(const Step& step, std::size_t merged, std::size_t files, Writer& err) {
  if (merged == files) {
    err.say(
        format("%s stands after the last file and has no effect; an option applies to "
               "the files named after it\n",
               step.text.c_str()));
  } else if (merged > 0 && step.option->kind == Option::Kind::Loops) {
    err.say(
        format("%s stands after the first file and has no effect; a loop count must come "
               "before the first file\n",
               step.text.c_str()));
  }
}

// Walks the command line: options change the settings for the files after
// them, and each file is merged in its turn.
void merge_files(const Plan& plan, Merger& merger, std::span<std::uint8_t> read_buffer,
                 Writer& err) {
  RunSettings settings;
  std::size_t merged = 0;
  for (const Step& step : plan.steps) {
    if (step.option) {
      apply(*step.option, settings);
      err.say(echo_line(*step.option));
      warn_if_without_effect(step, merged, plan.files, err);
    } else if (!step.left_out) {
      err.say(format("Merging %s ...\n", step.text.c_str()));
      InputFile file(step.text, read_buffer);
      merger.add_file(file.reader(), settings);
      ++merged;
    }
  }
}

[[noreturn]] void usage(int status) {
  throw Stop{std::string(usage_text()), status};
}

// --help and --version answer on standard output and end the run; the first
// of them on the command line wins.
bool answer_help_or_version(const std::vector<Arg>& args, Writer& out) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i].text == "--help") {
      out.write(help_text());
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

void write_banner(Writer& err) {
  err.say(
      format("=== Zoetrix Rev %s === GIF frames into one animated GIF89a\n"
             "    Copies every frame's compressed data as it is, without decoding it.\n"
             "    Free software, with no warranty.\n",
             std::string(kVersion).c_str()));
}

// The run after the banner: the command line checked as a whole, then every
// file merged in turn, then the trailer.
void merge_arguments(const std::vector<Arg>& args, Writer& out, Writer& err,
                     const OutputTarget& target) {
  if (args.size() <= 1) usage(kExitOk);
  Plan plan = read_command_line(args);
  if (plan.files == 0) nothing_to_merge();
  if (target.is_terminal) {
    stop_run(
        "Not writing GIF data to a terminal; redirect standard output, "
        "for example: zoetrix *.gif > anim.gif\n");
  }
  check_inputs(plan, target, err);
  if (plan.files == 0) nothing_to_merge();
  std::vector<std::uint8_t> read_buffer(kInputBufferSize);
  Merger merger(out, err);
  merge_files(plan, merger, read_buffer, err);
  merger.finish();
  out.flush();
}

}  // namespace

int run_program(int argc, char** argv, Platform& platform, Writer& out, Writer& err,
                const OutputTarget& target) {
  try {
    std::vector<Arg> args;
    args.reserve(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i)
      args.push_back(Arg{argv[i]});
    expand_wildcards(args, platform);
    expand_response_files(args, platform);
    if (answer_help_or_version(args, out)) return kExitOk;
    write_banner(err);
    merge_arguments(args, out, err, target);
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
