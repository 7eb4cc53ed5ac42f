#include "driver/info.h"

#include <vector>

#include "base/input_warnings.h"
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

// Reads every input once and writes what it holds as it is read; an input
// that cannot be opened is named and the others go on. True when one is
// damaged or cannot be opened.
bool report(Plan& plan, Writer& out, WarningSink& warnings) {
  const bool json = plan.run.info == InfoFormat::Json;
  std::vector<std::uint8_t> read_buffer(kInputBufferSize);
  bool failed = false;
  bool first = true;
  if (json) out.write(kJsonStart);
  for (const Step* step : file_steps(plan)) {
    if (step->cannot_open) {
      out.flush();
      warnings.warn(*step->cannot_open);
      failed = true;
      continue;
    }
    // A file named again is read once.
    InputFile file(*step->input, read_buffer,
                   step->input->shared() ? Reading::Again : Reading::Last);
    if (!first) out.write(json ? kJsonBetween : "\n");
    InfoReport report(out, json ? InfoReport::Format::Json : InfoReport::Format::Text);
    inspect(file.reader(), report);
    out.flush();
    say_damage(shown_name(step->file), report.problems(), warnings);
    failed = failed || report.damaged();
    first = false;
  }
  if (json) out.write(kJsonEnd);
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
