#include "driver/animation.h"

#include <span>
#include <string>
#include <vector>

#include "base/format.h"
#include "io/input_file.h"
#include "merge/merge.h"
#include "merge/selection.h"

namespace zoetrix {
namespace {

// Whether a loop count is given before the first file.
bool loop_count_given(const Plan& plan, const FrameSettings& start) {
  if (start.loop_count_given) return true;
  for (const Step& step : plan.steps) {
    if (!step.option) return false;
    if (step.option->kind == Option::Kind::Loops) return true;
  }
  return false;
}

// Merging every image, or beginning with frames of a selection, the
// animation keeps the loop count of the first input that has one: the one
// browsers obey in it, its last loop block's.
bool keeps_loop_count(const Plan& plan) {
  if (plan.run.merge.all_frames) return true;
  for (const Step& step : plan.steps) {
    if (!step.option && !step.left_out) return step.selection.has_value();
  }
  return false;
}

// A file's frames are counted before the merge when a selection picks some
// of them, or when a bounce plays them all back.
bool needs_count(const Plan& plan, const Step& step) {
  return step.selection || (plan.run.bounce && plan.run.merge.all_frames);
}

// Standard input can be read only once: what needs a look into it first is
// refused.
void refuse_look_into_standard_input(const Plan& plan, const Step& step) {
  if (plan.run.fit_screen) stop_run(MessageKind::FitCannotLookAhead);
  if (step.selection) stop_run(MessageKind::StandardInputReadTwice, step.text);
  if (plan.run.bounce) stop_run(MessageKind::StandardInputReadTwice, "--bounce");
}

// Before the output begins: the screen that fits every frame merged, the
// loop count kept, and the frames of each selection. Standard input cannot
// be looked into: the search for a loop count stops there.
void look_ahead_at_inputs(Plan& plan, const FrameSettings& start,
                          std::span<std::uint8_t> read_buffer) {
  const bool fit = plan.run.fit_screen;
  const bool find_loop = keeps_loop_count(plan) && !loop_count_given(plan, start);
  ScreenSize size;
  std::optional<int> loop_count;
  bool loop_search_ended = false;
  for (Step* step : file_steps(plan)) {
    if (step->file == kStandardInput) {
      refuse_look_into_standard_input(plan, *step);
      loop_search_ended = true;
      continue;
    }
    const bool want_loop = find_loop && !loop_count && !loop_search_ended;
    const bool count = needs_count(plan, *step);
    if (!fit && !want_loop && !count) continue;
    InputFile file(step->file, read_buffer);
    const bool all = plan.run.merge.all_frames || step->selection;
    const LookAhead seen =
        look_ahead(file.reader(), all, size, want_loop, fit && step->selection.has_value());
    if (want_loop) loop_count = seen.loop_count;
    if (count) {
      step->frames = picked_frames(step->selection, step->selection_text, shown_name(step->file),
                                   seen.images, seen.fault);
    }
    // A selection's screen takes in the frames it picks, no others.
    size = step->selection ? fit_of(size, seen.extents, step->frames) : seen.fit;
  }
  if (fit) plan.run.merge.screen = size;
  plan.run.merge.loop_count_found = loop_count;
}

// The whole of the input `name`, for frames taken in any order.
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

// An option that can change no frame is echoed all the same, then warned of.
void warn_if_without_effect(const Step& step, std::size_t merged, std::size_t files,
                            WarningSink& warnings) {
  if (merged == files) {
    warnings.warn({MessageKind::OptionAfterLastFile, step.text});
  } else if (merged > 0 && step.option->kind == Option::Kind::Loops) {
    warnings.warn({MessageKind::LoopAfterFirstFile, step.text});
  }
}

// One pass over the files of a plan, in order or played back.
class FileMerge {
 public:
  FileMerge(const Plan& plan, Merger& merger, Writer& err, std::span<std::uint8_t> read_buffer)
      : plan_(plan), merger_(merger), err_(err), read_buffer_(read_buffer) {}

  // Merges the frames `step` gives, with `settings`; `shown` names them in
  // the progress line.
  void forward(const Step& step, const FrameSettings& settings) {
    say(step.text);
    if (!step.selection) {
      InputFile file(step.file, read_buffer_);
      merger_.add_file(file.reader(), settings, step.source);
      return;
    }
    add(step, step.frames, settings, true);
  }

  // Merges `frames` of `step` again, on the way back.
  void back(const Step& step, const std::vector<std::size_t>& frames,
            const FrameSettings& settings) {
    const bool own = plan_.run.merge.all_frames || step.selection;
    say(step.file + (own ? selection_text(frames) : std::string()));
    add(step, frames, settings, own);
  }

 private:
  void say(const std::string& name) {
    if (!plan_.run.quiet) err_.say(format("Merging %s ...\n", shown_name(name).c_str()));
  }

  void add(const Step& step, const std::vector<std::size_t>& frames, const FrameSettings& settings,
           bool own_control) {
    const std::string gif = read_whole(step.file, read_buffer_);
    merger_.add_frames(gif, shown_name(step.file), frames, settings, {step.source, own_control});
  }

  const Plan& plan_;
  Merger& merger_;
  Writer& err_;
  std::span<std::uint8_t> read_buffer_;
};

// Walks the command line: options change the settings for the files after
// them, and each file is merged in its turn; a bounce then plays the frames
// back.
void merge_files(Plan& plan, Merger& merger, Writer& err, WarningSink& warnings,
                 FrameSettings settings, std::span<std::uint8_t> read_buffer) {
  FileMerge files(plan, merger, err, read_buffer);
  std::size_t merged = 0;
  std::vector<const Step*> steps;
  std::vector<FrameSettings> settings_of;
  std::vector<Pick> picks;
  for (const Step& step : plan.steps) {
    if (step.option) {
      apply(*step.option, settings);
      if (!plan.run.quiet) err.say(echo_line(*step.option));
      warn_if_without_effect(step, merged, plan.files, warnings);
    } else if (!step.left_out) {
      files.forward(step, settings);
      ++merged;
      const bool every = step.selection || plan.run.merge.all_frames;
      picks.push_back({steps.size(), every ? step.frames : std::vector<std::size_t>{0}});
      steps.push_back(&step);
      settings_of.push_back(settings);
    }
  }
  if (!plan.run.bounce) return;
  for (const Pick& pick : played_back(picks))
    files.back(*steps[pick.input], pick.frames, settings_of[pick.input]);
}

}  // namespace

void write_animation(Plan& plan, Writer& out, Writer& err, WarningSink& warnings,
                     const FrameSettings& start) {
  std::vector<std::uint8_t> read_buffer(kInputBufferSize);
  look_ahead_at_inputs(plan, start, read_buffer);
  Merger merger(out, warnings, plan.run.merge);
  merge_files(plan, merger, err, warnings, start, read_buffer);
  merger.finish();
  out.flush();
}

}  // namespace zoetrix
