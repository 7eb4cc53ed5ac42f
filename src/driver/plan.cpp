#include "driver/plan.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "io/input_file.h"

namespace zoetrix {
namespace {

// Splits a selection off the file name of `step`: "anim.gif#3-7" is frames
// 3 to 7 of anim.gif, unless a file has the whole name. A name whose text
// after the '#' selects nothing stays a name, but when the name before it
// is a file, the selection is refused as malformed.
void split_selection(Step& step) {
  step.file = step.text;
  const std::size_t hash = step.text.rfind('#');
  if (hash == std::string::npos || hash == 0 || file_exists(step.text)) return;
  const std::string name = step.text.substr(0, hash);
  const std::string text = step.text.substr(hash + 1);
  const std::optional<Selection> selection = parse_selection(text);
  if (!selection) {
    if (!file_exists(name)) return;
    Message bad{MessageKind::BadSelection, step.text};
    bad.detail = text;
    stop_run(std::move(bad));
  }
  step.file = name;
  step.selection = selection;
  step.selection_text = text;
}

void refuse_with_batch(const std::string& arg, const char* why) {
  Message message{MessageKind::BatchRefuses, arg};
  message.detail = why;
  stop_run(std::move(message));
}

// Frames of one file share a source, whatever name it is given: the place
// of the first step that names the file (by its identity, or by its name
// when it has none). Looked up in a table, since a run may name thousands
// of files.
class Sources {
 public:
  explicit Sources(std::size_t files) {
    by_identity_.reserve(files);
    by_name_.reserve(files);
  }

  // The place of the first step named as `step` is, if one was: that file
  // is not opened again (a FIFO could not be).
  std::optional<std::size_t> named(const Step& step) const {
    const auto it = by_name_.find(step.file);
    if (it == by_name_.end()) return std::nullopt;
    return it->second;
  }

  std::size_t of(const Step& step, std::size_t place) {
    const std::size_t first =
        step.identity ? by_identity_.try_emplace(*step.identity, place).first->second : place;
    return by_name_.try_emplace(step.file, first).first->second;
  }

 private:
  struct IdentityHash {
    std::size_t operator()(const FileIdentity& id) const {
      return std::hash<std::uint64_t>{}(id.inode ^ (id.device * 0x9E3779B97F4A7C15ULL));
    }
  };
  std::unordered_map<FileIdentity, std::size_t, IdentityHash> by_identity_;
  std::unordered_map<std::string_view, std::size_t> by_name_;  // of the steps' own names
};

// Opens the file of `step`. When `note_failure`, a file that cannot be
// opened is noted in the step, to be named when its turn comes: none.
std::shared_ptr<Input> open_input(Step& step, bool note_failure) {
  if (!note_failure) return std::make_shared<Input>(step.file);
  try {
    return std::make_shared<Input>(step.file);
  } catch (const Stop& stop) {
    step.cannot_open = stop.message;
    return nullptr;
  }
}

}  // namespace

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
      Step step;
      step.text = arg.text;
      if (!only_files && !arg.wildcard_match) step.option = read_option(arg.text);
      if (!step.option) {
        ++plan.files;
        step.file = step.text;
        if (!arg.wildcard_match) split_selection(step);
      }
      plan.steps.push_back(std::move(step));
    } catch (const Stop& refusal) {
      if (!plan.refusal) plan.refusal = refusal;
    }
  }
  return plan;
}

void refuse_what_cannot_go_together(const Plan& plan) {
  const WholeRunOptions& run = plan.run;
  if (run.info != InfoFormat::None) {
    if (!run.batch_arg.empty()) stop_run(MessageKind::InfoRefuses, run.batch_arg);
    if (!run.merge_args.empty()) stop_run(MessageKind::InfoRefuses, run.merge_args.front());
    for (const Step& step : plan.steps) {
      if (step.option || step.selection) stop_run(MessageKind::InfoRefuses, step.text);
    }
  }
  if (!run.batch) return;
  if (run.output) {
    refuse_with_batch(run.output_arg,
                      "-b writes each file back into itself, and -o names one output; leave out "
                      "one of them");
  }
  for (const Step& step : plan.steps) {
    if (step.selection) {
      refuse_with_batch(step.text,
                        "-b keeps every frame of each file, and a frame selection makes a new "
                        "animation; leave out -b and give -o");
    }
  }
}

std::vector<FileIdentity> check_inputs(Plan& plan, std::optional<FileIdentity> standard_output,
                                       WarningSink& warnings) {
  std::vector<FileIdentity> inputs;
  Sources sources(plan.files);
  InputRoom room;
  bool standard_input_seen = false;
  for (std::size_t i = 0; i < plan.steps.size(); ++i) {
    Step& step = plan.steps[i];
    if (step.option) continue;
    if (step.file == kStandardInput) {
      if (standard_input_seen) stop_run(MessageKind::StandardInputTwice);
      standard_input_seen = true;
    }
    const std::optional<std::size_t> named = sources.named(step);
    auto input = named ? plan.steps[*named].input
                       : open_input(step, plan.run.info != InfoFormat::None);
    if (!input) {
      if (named) step.cannot_open = plan.steps[*named].cannot_open;
      continue;
    }
    step.identity = input->identity();
    step.source = sources.of(step, i);
    if (step.source == i) {
      input->settle(room);
      step.input = std::move(input);
    } else {
      step.input = plan.steps[step.source].input;
      step.input->mark_shared();
    }
    if (plan.run.batch && step.source != i) {
      refuse_with_batch(step.text, "it is named twice, and -b rewrites each file once");
    }
    if (step.identity) inputs.push_back(*step.identity);
    if (standard_output && step.identity == standard_output) {
      warnings.warn({MessageKind::LeavingOutOutput, shown_name(step.file)});
      step.left_out = true;
      --plan.files;
    }
  }
  return inputs;
}

std::vector<Step*> file_steps(Plan& plan) {
  std::vector<Step*> files;
  for (Step& step : plan.steps) {
    if (!step.option && !step.left_out) files.push_back(&step);
  }
  return files;
}

}  // namespace zoetrix
