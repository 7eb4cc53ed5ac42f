#include "driver/run.h"

#include <optional>
#include <string>
#include <vector>

#include "args/args.h"
#include "base/format.h"
#include "base/stop.h"
#include "base/version.h"
#include "driver/animation.h"
#include "driver/batch.h"
#include "driver/help.h"
#include "driver/info.h"
#include "driver/options.h"
#include "driver/plan.h"
#include "io/input_file.h"
#include "io/output_file.h"
#include "system/files.h"

namespace zoetrix {
namespace {

// Warnings as the command line gives them: one line each on standard error.
class StandardErrorWarnings final : public WarningSink {
 public:
  explicit StandardErrorWarnings(Writer& err) : err_(err) {}
  void warn(const Message& message) override { err_.say(wording(message)); }

 private:
  Writer& err_;
};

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

// What the command line asks for: what the inputs hold, each input
// rewritten, or one animation. Returns the exit status.
int run_plan(Plan& plan, Writer& out, Writer& err, const OutputTarget& target,
             WarningSink& warnings) {
  refuse_what_cannot_go_together(plan);
  if (plan.run.info != InfoFormat::None) return inspect_files(plan, out, warnings);
  if (plan.run.batch) return rewrite_files(plan, out, err, target, warnings);
  merge_plan(plan, out, err, target, warnings);
  return kExitOk;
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
    // What the inputs hold goes to standard output alone.
    if (!plan.run.quiet && plan.run.info == InfoFormat::None) write_banner(err);
    if (args.size() <= 1) {
      err.say(usage_text());
      return kExitOk;
    }
    if (plan.refusal) throw *plan.refusal;
    return run_plan(plan, out, err, target, warnings);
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
