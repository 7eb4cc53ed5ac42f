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
#include "system/files.h"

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
  WholeRunOptions run;
  std::vector<Step> steps;
  std::size_t files = 0;        // files to merge
  std::optional<Stop> refusal;  // the first argument that was refused
};

// Warnings as the command line gives them: one line each on standard error.
class StandardErrorWarnings final : public WarningSink {
 public:
  explicit StandardErrorWarnings(Writer& err) : err_(err) {}
  void warn(const Message& message) override { err_.say(wording(message)); }

 private:
  Writer& err_;
};

void warn(WarningSink& warnings, MessageKind kind, std::string subject) {
  Message message{kind, std::move(subject)};
  warnings.warn(message);
}

// Reads every argument, so that -q is seen even after one that is refused.
// A name a pattern was expanded to, and every argument after --, is a file.
Plan read_command_line(const std::vector<Arg>& args) {
  Plan plan;
  bool only_files = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const Arg& arg = args[i];
    try {
      if (!only_files && !arg.wildcard_match) {
        if (arg.text == kEndOfOptions) {
          only_files = true;
          continue;
        }
        if (read_run_option(args, i, plan.run)) continue;
      }
      Step step{arg.text, only_files || arg.wildcard_match ? std::nullopt : read_option(arg.text)};
      if (!step.option) ++plan.files;
      plan.steps.push_back(std::move(step));
    } catch (const Stop& refusal) {
      if (!plan.refusal) plan.refusal = refusal;
    }
  }
  return plan;
}

// What the check of an input before the run sees: standard input is there
// once, and is identified by its descriptor.
FileCheck check_input(const std::string& name, bool& standard_input_seen) {
  if (name != kStandardInput) return check_file(name);
  if (standard_input_seen) stop_run(MessageKind::StandardInputTwice);
  standard_input_seen = true;
  return {true, identity_of_descriptor(0)};
}

// Every file must be there to be read before the first byte of output. A
// file that is standard output itself, which the shell has already emptied,
// is left out. Returns what the inputs are.
std::vector<FileIdentity> check_inputs(Plan& plan, std::optional<FileIdentity> standard_output,
                                       WarningSink& warnings) {
  std::vector<FileIdentity> inputs;
  bool standard_input_seen = false;
  for (Step& step : plan.steps) {
    if (step.option) continue;
    const FileCheck check = check_input(step.text, standard_input_seen);
    if (!check.readable) stop_run(MessageKind::CannotOpenInput, step.text);
    if (check.identity) inputs.push_back(*check.identity);
    if (standard_output && check.identity == standard_output) {
      warn(warnings, MessageKind::LeavingOutOutput, shown_name(step.text));
      step.left_out = true;
      --plan.files;
    }
  }
  return inputs;
}

// An option that can change no frame is echoed all the same, then warned of.
void warn_if_without_effect(const Step& step, std::size_t merged, std::size_t files,
                            WarningSink& warnings) {
  if (merged == files) {
    warn(warnings, MessageKind::OptionAfterLastFile, step.text);
  } else if (merged > 0 && step.option->kind == Option::Kind::Loops) {
    warn(warnings, MessageKind::LoopAfterFirstFile, step.text);
  }
}

// Whether a loop count is given before the first file.
bool loop_count_given(const Plan& plan) {
  for (const Step& step : plan.steps) {
    if (!step.option) return false;
    if (step.option->kind == Option::Kind::Loops) return true;
  }
  return false;
}

// Before the output begins: the screen that fits every frame of every input,
// and, merging every image with no loop count given, the first loop count
// the inputs hold. Standard input cannot be looked into twice: the search
// for a loop count stops there, and a fitting screen cannot be found.
void look_ahead_at_inputs(Plan& plan, std::span<std::uint8_t> read_buffer) {
  const bool fit = plan.run.fit_screen;
  const bool find_loop = plan.run.merge.all_frames && !loop_count_given(plan);
  if (!fit && !find_loop) return;
  ScreenSize size;
  std::optional<int> loop_count;
  for (const Step& step : plan.steps) {
    if (step.option || step.left_out) continue;
    if (step.text == kStandardInput) {
      if (fit) stop_run(MessageKind::FitCannotLookAhead);
      break;
    }
    InputFile file(step.text, read_buffer);
    const LookAhead seen = look_ahead(file.reader(), plan.run.merge.all_frames, size);
    size = seen.fit;
    if (find_loop && !loop_count) loop_count = seen.loop_count;
    if (!fit && loop_count) break;
  }
  if (fit) plan.run.merge.screen = size;
  plan.run.merge.loop_count_found = loop_count;
}

// Walks the command line: options change the settings for the files after
// them, and each file is merged in its turn.
void merge_files(const Plan& plan, Merger& merger, std::span<std::uint8_t> read_buffer, Writer& err,
                 WarningSink& warnings) {
  FrameSettings settings;
  std::size_t merged = 0;
  const bool quiet = plan.run.quiet;
  for (const Step& step : plan.steps) {
    if (step.option) {
      apply(*step.option, settings);
      if (!quiet) err.say(echo_line(*step.option));
      warn_if_without_effect(step, merged, plan.files, warnings);
    } else if (!step.left_out) {
      if (!quiet) err.say(format("Merging %s ...\n", shown_name(step.text).c_str()));
      InputFile file(step.text, read_buffer);
      merger.add_file(file.reader(), settings);
      ++merged;
    }
  }
}

// --help and --version answer on standard output and end the run; the first
// of them on the command line wins.
bool answer_help_or_version(const std::vector<Arg>& args, Writer& out) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i].wildcard_match) continue;
    if (args[i].text == kEndOfOptions) break;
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
void write_animation(Plan& plan, Writer& out, Writer& err, WarningSink& warnings) {
  std::vector<std::uint8_t> read_buffer(kInputBufferSize);
  look_ahead_at_inputs(plan, read_buffer);
  Merger merger(out, warnings, plan.run.merge);
  merge_files(plan, merger, read_buffer, err, warnings);
  merger.finish();
  out.flush();
}

// The run after the banner: the command line checked as a whole, then every
// file merged in turn into standard output or the output file.
void merge_plan(Plan& plan, Writer& out, Writer& err, const OutputTarget& standard_output,
                WarningSink& warnings) {
  if (plan.files == 0) stop_run(MessageKind::NothingToMerge);
  const bool to_file = plan.run.output && *plan.run.output != kStandardInput;
  if (!to_file && standard_output.is_terminal) stop_run(MessageKind::OutputIsTerminal);
  const std::vector<FileIdentity> inputs =
      check_inputs(plan, to_file ? std::nullopt : standard_output.identity, warnings);
  if (plan.files == 0) stop_run(MessageKind::NothingToMerge);
  if (!to_file) return write_animation(plan, out, err, warnings);
  OutputFile file(*plan.run.output, inputs, warnings);
  Writer file_writer(file.fd(), true, std::size_t{1} << 17, *plan.run.output);
  write_animation(plan, file_writer, err, warnings);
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
  StandardErrorWarnings warnings(err);
  try {
    expand_wildcards(args, platform);
    expand_response_files(args, platform);
    if (answer_help_or_version(args, out)) return kExitOk;
    Plan plan = read_command_line(args);
    if (!plan.run.quiet) write_banner(err);
    if (args.size() <= 1) {
      err.say(usage_text());
      return kExitOk;
    }
    if (plan.refusal) throw *plan.refusal;
    merge_plan(plan, out, err, target, warnings);
    return kExitOk;
  } catch (const Stop& stop) {
    err.say(wording(stop.message));
    if (stop.message.kind == MessageKind::UnknownOption) err.say(usage_text());
    // What was written before the stop stays written.
    try {
      out.flush();
    } catch (const Stop& failed) {
      err.say(wording(failed.message));
      return kExitFailure;
    }
    return stop.status();
  }
}

}  // namespace zoetrix
