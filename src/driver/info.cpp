#include "driver/info.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/input_warnings.h"
#include "base/stop.h"
#include "driver/batch.h"
#include "inspect/info_report.h"
#include "inspect/inspect.h"
#include "io/input_file.h"
#include "io/output_file.h"
#include "system/files.h"

namespace zoetrix {
namespace {

// An input's damage on standard error, as the merge words it: the same
// damage in several frames once.
void say_damage(const std::string& name, const std::vector<Message>& problems,
                WarningSink& warnings) {
  InputWarnings damage(warnings, name, true);
  for (Message message : problems) {
    if (!is_damage(message.kind)) continue;
    damage.set_frame(message.frame);
    message.subject.clear();
    message.frame.reset();
    damage.warn(message);
  }
  damage.flush();
}

// The bytes -b -O makes of `input`, counted and written nowhere; none when
// the rewrite stops, as -b -O leaves such a file as it was. Its warnings
// are left out: the report has said them.
std::optional<std::uint64_t> optimized_size(const Plan& plan, Input& input, Reading reading) {
  struct : ByteSink {
    bool take(const std::uint8_t*, std::size_t) override { return true; }
  } nowhere;
  struct : WarningSink {
    void warn(const Message&) override {}
  } unsaid;
  Writer counted(&nowhere, "the optimizer");
  try {
    rewrite_to(plan, input, FrameSettings{}, reading, counted, unsaid);
    counted.flush();
  } catch (const Stop&) {
    return std::nullopt;
  }
  return counted.written();
}

// Reports the input of `step`, with -O what it saves (added to `total`
// when it is the file's first naming). True when it is damaged.
bool report_input(const Plan& plan, const Step& step, Writer& out, WarningSink& warnings,
                  std::span<std::uint8_t> read_buffer, Saving& total) {
  const bool json = plan.run.info == InfoFormat::Json;
  const bool optimize = plan.run.optimize;
  // A file named again is read once; with -O, it is read again to optimise.
  const Reading last = step.input->shared() ? Reading::Again : Reading::Last;
  InfoReport report(out, json ? InfoReport::Format::Json : InfoReport::Format::Text);
  if (optimize) report.expect_optimized();
  {
    InputFile file(*step.input, read_buffer, optimize ? Reading::Again : last);
    inspect(file.reader(), report);
  }
  out.flush();
  say_damage(shown_name(step.file), report.problems(), warnings);
  if (optimize) {
    const Saving saving = report.optimized(optimized_size(plan, *step.input, last));
    // A file named again counts once.
    if (&plan.steps[step.source] == &step) total += saving;
    out.flush();
  }
  return report.damaged();
}

// Reads every input once (with -O, twice) and writes what it holds as it is
// read; an input that cannot be opened is named and the others go on. True
// when one is damaged or cannot be opened.
bool report(Plan& plan, Writer& out, WarningSink& warnings) {
  const bool json = plan.run.info == InfoFormat::Json;
  std::vector<std::uint8_t> read_buffer(kInputBufferSize);
  bool failed = false;
  bool first = true;
  Saving total;
  if (json) out.write(kJsonStart);
  for (const Step* step : file_steps(plan)) {
    if (step->cannot_open) {
      out.flush();
      warnings.warn(*step->cannot_open);
      failed = true;
      continue;
    }
    if (!first) out.write(json ? kJsonBetween : "\n");
    failed = report_input(plan, *step, out, warnings, read_buffer, total) || failed;
    first = false;
  }
  if (plan.run.optimize && total.files > 1) {
    if (!json) out.write("\n");
    out.write(json ? json_end_with_totals(total) : saving_total_text(total));
  } else if (json) {
    out.write(kJsonEnd);
  }
  out.flush();
  return failed;
}

}  // namespace

int inspect_files(Plan& plan, Writer& out, WarningSink& warnings) {
  if (plan.files == 0) stop_run(MessageKind::NothingToMerge);
  const std::vector<FileIdentity> inputs = check_inputs(plan, std::nullopt, warnings);
  bool failed = false;
  if (plan.run.output && *plan.run.output != kStandardInput) {
    OutputFile file(*plan.run.output, inputs, warnings);
    Writer writer(file.fd(), true, std::size_t{1} << 17, *plan.run.output);
    failed = report(plan, writer, warnings);
    file.commit();
  } else {
    failed = report(plan, out, warnings);
  }
  return failed ? kExitFailure : kExitOk;
}

}  // namespace zoetrix
