#include "driver/batch.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/format.h"
#include "driver/merge_reading.h"
#include "engine/optimize.h"
#include "io/input_file.h"
#include "io/output_file.h"
#include "merge/rewrite.h"

namespace zoetrix {
namespace {

// The smallest screen that holds every frame of the GIF `in`.
ScreenSize fitting_screen(Reader& in) {
  return look_ahead(in, true, {}).fit;
}

// The input rewritten to `out` (with -U, its frames made whole). One that
// is looked into first, or played back, is read once and held.
void rewrite_input(const Plan& plan, Input& input, const FrameSettings& settings, Reading reading,
                   Writer& out, WarningSink& warnings) {
  std::vector<std::uint8_t> read_buffer(kInputBufferSize);
  MergeOptions options = plan.run.merge;
  const bool unoptimize = plan.run.unoptimize;
  if (!plan.run.bounce && !plan.run.fit_screen) {
    MergeReading file(input, read_buffer, reading, unoptimize, true, warnings);
    return rewrite_gif(file.reader(), out, settings, options, warnings);
  }
  const std::string name(input.shown());
  std::string unoptimized;
  if (unoptimize) {
    MergeReading file(input, read_buffer, Reading::Again, true, true, warnings);
    unoptimized = file.whole();
  }
  const std::string_view gif = unoptimize ? unoptimized : input.whole(read_buffer);
  if (plan.run.fit_screen) {
    Reader ahead(gif, name);
    options.screen = fitting_screen(ahead);
  }
  if (plan.run.bounce) {
    rewrite_bouncing(gif, name, out, settings, options, warnings);
  } else {
    Reader in(gif, name);
    rewrite_gif(in, out, settings, options, warnings);
  }
  if (reading == Reading::Last) input.release();
}

// Whether the options ask for more than -O: then the rewrite is kept even
// when it is no smaller.
bool changes_more_than_size(const Plan& plan, const FrameSettings& settings) {
  const WholeRunOptions& run = plan.run;
  return settings.delay_given || settings.disposal_given || settings.loop_count_given ||
         settings.transparent_colour >= 0 || run.unoptimize || run.bounce || run.fit_screen ||
         run.merge.screen || run.merge.share_palette || run.merge.speed.changes_delays();
}

// The file of `step` rewritten with `settings`: written beside it and put
// in its place when complete. Optimised and no smaller, with nothing else
// asked, it is left as it was.
void rewrite(const Plan& plan, const Step& step, const FrameSettings& settings, Writer& out,
             WarningSink& warnings) {
  if (step.file == kStandardInput) {
    rewrite_to(plan, *step.input, settings, Reading::Last, out, warnings);
    out.flush();
    return;
  }
  std::vector<FileIdentity> input;
  if (step.identity) input.push_back(*step.identity);
  OutputFile file(step.file, input, warnings, OutputFile::Use::Rewrite);
  Writer writer(file.fd(), true, std::size_t{1} << 17, step.file);
  rewrite_to(plan, *step.input, settings, Reading::Last, writer, warnings);
  writer.flush();
  if (plan.run.optimize && writer.written() >= step.input->size() &&
      !changes_more_than_size(plan, settings)) {
    warnings.warn({MessageKind::NothingSaved, shown_name(step.file)});
    return;
  }
  file.commit();
}

}  // namespace

void rewrite_to(const Plan& plan, Input& input, const FrameSettings& settings, Reading reading,
                Writer& out, WarningSink& warnings) {
  if (!plan.run.optimize) return rewrite_input(plan, input, settings, reading, out, warnings);
  OptimizingWriter optimizing(out);
  rewrite_input(plan, input, settings, reading, optimizing.writer(), warnings);
  optimizing.finish();
}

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
      rewrite(plan, step, settings, out, warnings);
    } catch (const Stop& stop) {
      err.say(wording(stop.message));
      warnings.warn({MessageKind::LeftAsItWas, shown_name(step.file)});
      failed = true;
    }
  }
  return failed ? kExitFailure : kExitOk;
}

}  // namespace zoetrix
