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
#include "io/output_file.h"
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
  RunOptions run;
  std::vector<Step> steps;
  std::size_t files = 0;  // files to merge
};

Plan read_command_line(const std::vector<Arg>& args) {
  Plan plan;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (read_run_option(args, i, plan.run)) continue;
    Step step{args[i].text, read_option(args[i].text)};
    if (!step.option) ++plan.files;
    plan.steps.push_back(std::move(step));
  }
  return plan;
}

// Whether -q stands anywhere on the command line, which is seen before the
// command line is read, so that not even the banner is written.
bool asks_for_quiet(const std::vector<Arg>& args) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i].text == "-o")
      ++i;  // its file's name
    else if (args[i].text == "-q" || args[i].text == "--quiet")
      return true;
  }
  return false;
}

[[noreturn]] void nothing_to_merge() {
  stop_run(
      "Nothing to merge: the command line names no GIF file; name the files after the "
      "options, for example: zoetrix -100 *.gif > anim.gif\n");
}

// What the check of an input before the run sees: standard input is there
// once, and is identified by its descriptor.
FileCheck check_input(const std::string& name, bool& standard_input_seen) {
  if (name != kStandardInput) return check_file(name);
  if (standard_input_seen) {
    stop_run("Standard input (-) is named more than once; it can be read only once\n");
  }
  standard_input_seen = true;
  return {true, identity_of_descriptor(0)};
}

// Every file must be there to be read before the first byte of output; a
// file that is the output itself is left out.
void check_inputs(Plan& plan, const OutputTarget& target, Writer& err) {
  bool standard_input_seen = false;
  for (Step& step : plan.steps) {
    if (step.option) continue;
    const FileCheck check = check_input(step.text, standard_input_seen);
    if (!check.readable) stop_run(format("Can't open %s for reading.\n", step.text.c_str()));
    if (target.identity && check.identity == target.identity) {
      err.say(format("Leaving out %s: it is the file the animation is being written to\n",
                     shown_name(step.text).c_str()));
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

// The screen that fits every frame of every input, looked for before the
// output begins.
ScreenSize fitting_screen(const Plan& plan, std::span<std::uint8_t> read_buffer) {
  ScreenSize size;
  for (const Step& step : plan.steps) {
    if (step.option || step.left_out) continue;
    if (step.text == kStandardInput) {
      stop_run(
          "--screen=fit cannot look ahead into standard input; give the size instead, for "
          "example --screen=640x480\n");
    }
    InputFile file(step.text, read_buffer);
    size = fit_screen(file.reader(), plan.run.merge.all_frames, size);
  }
  return size;
}

// Walks the command line: options change the settings for the files after
// them, and each file is merged in its turn.
void merge_files(const Plan& plan, Merger& merger, std::span<std::uint8_t> read_buffer,
                 Writer& err) {
  RunSettings settings;
  std::size_t merged = 0;
  const bool quiet = plan.run.quiet;
  for (const Step& step : plan.steps) {
    if (step.option) {
      apply(*step.option, settings);
      if (!quiet) err.say(echo_line(*step.option));
      warn_if_without_effect(step, merged, plan.files, err);
    } else if (!step.left_out) {
      if (!quiet) err.say(format("Merging %s ...\n", shown_name(step.text).c_str()));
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

// Merges the files of `plan` into `out`, trailer and all.
void write_animation(Plan& plan, Writer& out, Writer& err) {
  std::vector<std::uint8_t> read_buffer(kInputBufferSize);
  if (plan.run.fit_screen) plan.run.merge.screen = fitting_screen(plan, read_buffer);
  Merger merger(out, err, plan.run.merge);
  merge_files(plan, merger, read_buffer, err);
  merger.finish();
  out.flush();
}

// The run after the banner: the command line checked as a whole, then every
// file merged in turn into standard output or the output file.
void merge_arguments(const std::vector<Arg>& args, Writer& out, Writer& err,
                     const OutputTarget& standard_output) {
  if (args.size() <= 1) usage(kExitOk);
  Plan plan = read_command_line(args);
  if (plan.files == 0) nothing_to_merge();
  const bool to_file = plan.run.output && *plan.run.output != kStandardInput;
  const OutputTarget target =
      to_file ? OutputTarget{false, check_file(*plan.run.output).identity} : standard_output;
  if (target.is_terminal) {
    stop_run(
        "Not writing GIF data to a terminal; redirect standard output, "
        "for example: zoetrix *.gif > anim.gif\n");
  }
  check_inputs(plan, target, err);
  if (plan.files == 0) nothing_to_merge();
  if (!to_file) return write_animation(plan, out, err);
  OutputFile file(*plan.run.output);
  Writer file_writer(file.fd(), true, std::size_t{1} << 17, *plan.run.output);
  write_animation(plan, file_writer, err);
  file.commit();
}

}  // namespace

int run_program(int argc, char** argv, Platform& platform, Writer& out, Writer& err,
                const OutputTarget& target) {
  std::vector<Arg> args;
  args.reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i)
    args.push_back(Arg{argv[i]});
  return run_program(std::move(args), platform, out, err, target);
}

int run_program(std::vector<Arg> args, Platform& platform, Writer& out, Writer& err,
                const OutputTarget& target) {
  try {
    expand_wildcards(args, platform);
    expand_response_files(args, platform);
    if (answer_help_or_version(args, out)) return kExitOk;
    if (!asks_for_quiet(args)) write_banner(err);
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
