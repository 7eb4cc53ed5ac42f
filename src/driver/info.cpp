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
    std::optional<InputFile> file;
    try {
      file.emplace(step->file, read_buffer);
    } catch (const Stop& stop) {
      out.flush();
      warnings.warn(stop.message);
      failed = true;
      continue;
    }
    if (!first) out.write(json ? kJsonBetween : "\n");
    InfoReport report(out, json ? InfoReport::Format::Json : InfoReport::Format::Text);
    inspect(file->reader(), report);
    out.flush();
    say_damage(shown_name(step->file), report.problems(), warnings);
    failed = failed || report.damaged();
    first = false;
  }
  if (json) out.write(kJsonEnd);
  out.flush();
  return failed;
}

// What the inputs are, for -o to know them. A file that is not there to be
// read is not refused here: it is named when its turn comes, and the others
// are reported all the same.
std::vector<FileIdentity> identities(Plan& plan) {
  std::vector<FileIdentity> inputs;
  bool standard_input = false;
  for (const Step* step : file_steps(plan)) {
    std::optional<FileIdentity> identity;
    if (step->file == kStandardInput) {
      if (standard_input) stop_run(MessageKind::StandardInputTwice);
      standard_input = true;
      identity = identity_of_descriptor(0);
    } else {
      identity = check_file(step->file).identity;
    }
    if (identity) inputs.push_back(*identity);
  }
  return inputs;
}

}  // namespace

int inspect_files(Plan& plan, Writer& out, WarningSink& warnings) {
  if (plan.files == 0) stop_run(MessageKind::NothingToMerge);
  const std::vector<FileIdentity> inputs = identities(plan);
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
