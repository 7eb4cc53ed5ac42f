#include "driver/batch.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/format.h"
#include "io/input_file.h"
#include "io/output_file.h"
#include "merge/rewrite.h"

namespace zoetrix {
namespace {

// The whole of the input `name`, for a bounce, which plays its frames again.
std::string read_whole(const std::string& name, std::span<std::uint8_t> read_buffer) {
  InputFile file(name, read_buffer);
  Reader& in = file.reader();
  std::string bytes;
  while (in.fill()) {
    bytes.append(reinterpret_cast<const char*>(in.peek()), in.buffered());
    in.advance(in.buffered());
  }
  return bytes;
}

// The smallest screen that holds every frame of the GIF `in`.
ScreenSize fitting_screen(Reader& in) {
  return look_ahead(in, true, {}).fit;
}

// The input `name` rewritten to `out`. Standard input, read once, cannot be
// looked into first, nor played back.
void rewrite_input(const Plan& plan, const std::string& name, const FrameSettings& settings,
                   Writer& out, WarningSink& warnings) {
  if (name == kStandardInput && plan.run.fit_screen) stop_run(MessageKind::FitCannotLookAhead);
  if (name == kStandardInput && plan.run.bounce) {
    stop_run(MessageKind::StandardInputReadTwice, "--bounce");
  }
  std::vector<std::uint8_t> read_buffer(kInputBufferSize);
  MergeOptions options = plan.run.merge;
  if (plan.run.bounce) {
    const std::string gif = read_whole(name, read_buffer);
    if (plan.run.fit_screen) {
      Reader ahead(gif, shown_name(name));
      options.screen = fitting_screen(ahead);
    }
    rewrite_bouncing(gif, shown_name(name), out, settings, options, warnings);
    return;
  }
  if (plan.run.fit_screen) {
    InputFile ahead(name, read_buffer);
    options.screen = fitting_screen(ahead.reader());
  }
  InputFile file(name, read_buffer);
  rewrite_gif(file.reader(), out, settings, options, warnings);
}

// The file of `step` rewritten with `settings`: written beside it and put
// in its place when complete.
void rewrite(const Plan& plan, const Step& step, const FrameSettings& settings, Writer& out,
             WarningSink& warnings) {
  if (step.file == kStandardInput) {
    rewrite_input(plan, step.file, settings, out, warnings);
    out.flush();
    return;
  }
  std::vector<FileIdentity> input;
  if (step.identity) input.push_back(*step.identity);
  OutputFile file(step.file, input, warnings, OutputFile::Use::Rewrite);
  Writer writer(file.fd(), true, std::size_t{1} << 17, step.file);
  rewrite_input(plan, step.file, settings, writer, warnings);
  writer.flush();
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
