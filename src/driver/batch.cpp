#include "driver/batch.h"

#include "base/format.h"
#include "driver/animation.h"
#include "io/input_file.h"
#include "io/output_file.h"

namespace zoetrix {
namespace {

// The file of `step` rewritten with `settings`, every frame kept: written
// beside it and put in its place when complete.
void rewrite(const Plan& plan, const Step& step, const FrameSettings& settings, Writer& out,
             Writer& err, WarningSink& warnings) {
  Plan one;
  one.run = plan.run;
  one.run.quiet = true;
  one.run.merge.all_frames = true;
  one.steps = {step};
  one.files = 1;
  if (step.file == kStandardInput) return write_animation(one, out, err, warnings, settings);
  std::vector<FileIdentity> input;
  if (step.identity) input.push_back(*step.identity);
  OutputFile file(step.file, input, warnings, OutputFile::Use::Rewrite);
  Writer writer(file.fd(), true, std::size_t{1} << 17, step.file);
  write_animation(one, writer, err, warnings, settings);
  file.commit();
}

}  // namespace

int rewrite_files(Plan& plan, Writer& out, Writer& err, const OutputTarget& target,
                  WarningSink& warnings) {
  if (plan.files == 0) stop_run(MessageKind::NothingToMerge);
  check_inputs(plan, std::nullopt, warnings);
  for (const Step* step : file_steps(plan)) {
    if (step->file == kStandardInput && target.is_terminal) stop_run(MessageKind::OutputIsTerminal);
  }
  FrameSettings settings;
  std::size_t done = 0;
  bool failed = false;
  for (const Step& step : plan.steps) {
    if (step.option) {
      apply(*step.option, settings);
      if (!plan.run.quiet) err.say(echo_line(*step.option));
      if (done == plan.files) warnings.warn({MessageKind::OptionAfterLastFile, step.text});
      continue;
    }
    ++done;
    if (!plan.run.quiet) err.say(format("Rewriting %s ...\n", shown_name(step.file).c_str()));
    try {
      rewrite(plan, step, settings, out, err, warnings);
    } catch (const Stop& stop) {
      err.say(wording(stop.message));
      warnings.warn({MessageKind::LeftAsItWas, shown_name(step.file)});
      failed = true;
    }
  }
  return failed ? kExitFailure : kExitOk;
}

}  // namespace zoetrix
