#include "driver/animation.h"

#include <span>
#include <string>
#include <vector>

#include "base/format.h"
#include "base/input_warnings.h"
#include "engine/optimize.h"
#include "engine/unoptimize.h"
#include "io/input_file.h"
#include "merge/merge.h"
#include "merge/selection.h"

namespace zoetrix {
namespace {

// An input as the merge reads it: the file, or with -U its frames as the
// whole screens they showed; what -U finds wrong with the file is said when
// the input is done.
class Input {
 public:
  Input(const std::string& name, std::span<std::uint8_t> read_buffer, bool unoptimize,
        bool name_frames, WarningSink& warnings)
      : file_(name, read_buffer) {
    if (!unoptimize) return;
    warnings_.emplace(warnings, shown_name(name), name_frames);
    unoptimized_.emplace(file_.reader(), *warnings_, true);
    buffer_.resize(kUnoptimizedBufferSize);
    reader_.emplace(*unoptimized_, shown_name(name), buffer_.data(), buffer_.size());
  }
  ~Input() {
    try {
      if (warnings_) warnings_->flush();
    } catch (...) {
      // Warnings are written where a failure is not reported.
    }
  }
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  Reader& reader() { return reader_ ? *reader_ : file_.reader(); }

 private:
  static constexpr std::size_t kUnoptimizedBufferSize = std::size_t{1} << 16;

  InputFile file_;
  std::optional<InputWarnings> warnings_;
  std::optional<UnoptimizedInput> unoptimized_;
  std::vector<std::uint8_t> buffer_;
  std::optional<Reader> reader_;
};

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
// animation keeps the first loop count its inputs hold.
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

// The screen that fits `so_far` and the input of `step` unoptimised, whose
// frames are its whole screen.
// Its damage is left for the merge to meet and name.
ScreenSize unoptimized_fit(const Step& step, bool all, ScreenSize so_far) {
  struct Quiet final : WarningSink {
    void warn(const Message&) override {}
  } quiet;
  std::vector<std::uint8_t> buffer(kInputBufferSize);
  Input input(step.file, buffer, true, all, quiet);
  return look_ahead(input.reader(), all, so_far).fit;
}

// Before the output begins: the screen that fits every frame of every input,
// the first loop count the inputs hold when it is kept, and the frames of
// each selection. Standard input cannot be looked into: the search for a
// loop count stops there.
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
    const bool all = plan.run.merge.all_frames || step->selection;
    InputFile file(step->file, read_buffer);
    const LookAhead seen = look_ahead(file.reader(), all, size);
    size = seen.fit;
    if (fit && plan.run.unoptimize) size = unoptimized_fit(*step, all, size);
    if (want_loop) loop_count = seen.loop_count;
    if (count) {
      step->frames = picked_frames(step->selection, step->selection_text, shown_name(step->file),
                                   seen.images, seen.fault);
    }
  }
  if (fit) plan.run.merge.screen = size;
  plan.run.merge.loop_count_found = loop_count;
}

// The whole of the input `name` (unoptimised with -U), for frames taken in
// any order.
std::string read_whole(const std::string& name, std::span<std::uint8_t> read_buffer,
                       bool unoptimize, WarningSink& warnings) {
  Input file(name, read_buffer, unoptimize, true, warnings);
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
  FileMerge(const Plan& plan, Merger& merger, Writer& err, WarningSink& warnings,
            std::span<std::uint8_t> read_buffer)
      : plan_(plan), merger_(merger), err_(err), warnings_(warnings), read_buffer_(read_buffer) {}

  // Merges the frames `step` gives, with `settings`; `shown` names them in
  // the progress line.
  void forward(const Step& step, const FrameSettings& settings) {
    say(step.text);
    if (!step.selection) {
      Input file(step.file, read_buffer_, plan_.run.unoptimize, plan_.run.merge.all_frames,
                 warnings_);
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
    const std::string gif = read_whole(step.file, read_buffer_, plan_.run.unoptimize, warnings_);
    merger_.add_frames(gif, shown_name(step.file), frames, settings, {step.source, own_control});
  }

  const Plan& plan_;
  Merger& merger_;
  Writer& err_;
  WarningSink& warnings_;
  std::span<std::uint8_t> read_buffer_;
};

// Walks the command line: options change the settings for the files after
// them, and each file is merged in its turn; a bounce then plays the frames
// back.
void merge_files(Plan& plan, Merger& merger, Writer& err, WarningSink& warnings,
                 FrameSettings settings, std::span<std::uint8_t> read_buffer) {
  FileMerge files(plan, merger, err, warnings, read_buffer);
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
  MergeOptions options = plan.run.merge;
  options.whole_frames = plan.run.unoptimize;
  if (!plan.run.optimize) {
    Merger merger(out, warnings, options);
    merge_files(plan, merger, err, warnings, start, read_buffer);
    merger.finish();
    out.flush();
    return;
  }
  // The merge's stream goes through the optimizer as it is written.
  Optimizer optimizer(out);
  Writer merged(&optimizer, "the optimizer");
  Merger merger(merged, warnings, options);
  merge_files(plan, merger, err, warnings, start, read_buffer);
  merger.finish();
  merged.flush();
  optimizer.finish();
  out.flush();
}

}  // namespace zoetrix
