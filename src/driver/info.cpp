#include "driver/info.h"

#include <vector>

#include "base/input_warnings.h"
#include "inspect/info_report.h"
#include "inspect/inspect.h"
#include "io/input_file.h"
#include "io/output_file.h"

namespace zoetrix {
namespace {

// An input's damage on standard error, as the merge words it: the same
// damage in several frames once.
void say_damage(const InputInfo& info, WarningSink& warnings) {
  InputWarnings damage(warnings, info.name, true);
  for (Message message : info.problems) {
    if (!is_damage(message.kind)) continue;
    damage.set_frame(message.frame);
    message.subject.clear();
    message.frame.reset();
    damage.warn(message);
  }
  damage.flush();
}

// Reads every input once and writes what it holds; true when one is
// damaged.
bool report(Plan& plan, Writer& out, WarningSink& warnings) {
  const bool json = plan.run.info == InfoFormat::Json;
  std::vector<std::uint8_t> read_buffer(kInputBufferSize);
  bool damaged = false;
  bool first = true;
  if (json) out.write(kJsonStart);
  for (const Step* step : file_steps(plan)) {
    // A file named again is read once.
    InputFile file(*step->input, read_buffer,
                   step->input->shared() ? Reading::Again : Reading::Last);
    const InputInfo info = inspect(file.reader());
    if (!first) out.write(json ? kJsonBetween : "\n");
    out.write(json ? info_json(info) : info_text(info));
    say_damage(info, warnings);
    damaged = damaged || info.damaged();
    first = false;
  }
  if (json) out.write(kJsonEnd);
  out.flush();
  return damaged;
}

}  // namespace

int inspect_files(Plan& plan, Writer& out, WarningSink& warnings) {
  if (plan.files == 0) stop_run(MessageKind::NothingToMerge);
  const std::vector<FileIdentity> inputs = check_inputs(plan, std::nullopt, warnings);
  bool damaged = false;
  if (plan.run.output && *plan.run.output != kStandardInput) {
    OutputFile file(*plan.run.output, inputs, warnings);
    Writer writer(file.fd(), true, std::size_t{1} << 17, *plan.run.output);
    damaged = report(plan, writer, warnings);
    file.commit();
  } else {
    damaged = report(plan, out, warnings);
  }
  return damaged ? kExitFailure : kExitOk;
}

}  // namespace zoetrix
