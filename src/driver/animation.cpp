#include "driver/animation.h"

#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/format.h"
#include "driver/merge_reading.h"
#include "engine/optimize.h"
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

// The screen that fits `so_far` and the input of `step` unoptimised, whose
// frames are its whole screen. Its damage is left for the merge to meet and
// name.
ScreenSize unoptimized_fit(const Step& step, bool all, ScreenSize so_far,
                           std::span<std::uint8_t> read_buffer) {
  struct Quiet final : WarningSink {
    void warn(const Message&) override {}
  } quiet;
  MergeReading reading(*step.input, read_buffer, Reading::Again, true, all, quiet);
  return look_ahead(reading.reader(), all, so_far).fit;
}

// Before the output begins: the screen that fits every frame merged, the
// loop count kept, and the frames of each selection. An input that can be
// read only once (standard input, a FIFO, a device) keeps what is read of
// it here for the merge, as a file named several times does: each is read
// once.
void look_ahead_at_inputs(Plan& plan, const FrameSettings& start,
                          std::span<std::uint8_t> read_buffer) {
  const bool fit = plan.run.fit_screen;
  const bool find_loop = keeps_loop_count(plan) && !loop_count_given(plan, start);
  ScreenSize size;
  std::optional<int> loop_count;
  for (Step* step : file_steps(plan)) {
    const bool want_loop = find_loop && !loop_count;
    const bool count = needs_count(plan, *step);
    if (!fit && !want_loop && !count) continue;
    const bool all = plan.run.merge.all_frames || step->selection;
    const LookAhead seen = [&] {
      InputFile file(*step->input, read_buffer, Reading::Again);
      return look_ahead(file.reader(), all, size, want_loop, fit && step->selection.has_value());
    }();
    if (want_loop) loop_count = seen.loop_count;
    if (count) {
      step->frames = picked_frames(step->selection, step->selection_text, shown_name(step->file),
                                   seen.images, seen.fault);
    }
    // A selection's screen takes in the frames it picks, no others.
    size = step->selection ? fit_of(size, seen.extents, step->frames) : seen.fit;
    if (fit && plan.run.unoptimize) size = unoptimized_fit(*step, all, size, read_buffer);
  }
  if (fit) plan.run.merge.screen = size;
  plan.run.merge.loop_count_found = loop_count;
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

  // Merges the frames `step` gives, with `settings`.
  void forward(const Step& step, const FrameSettings& settings, Reading reading) {
    say(step.text);
    if (!step.selection) {
      MergeReading file(*step.input, read_buffer_, reading, plan_.run.unoptimize,
                        plan_.run.merge.all_frames, warnings_);
      merger_.add_file(file.reader(), settings, step.source);
      return;
    }
    add(step, step.frames, settings, true, reading);
  }

  // Merges `frames` of `step` again, on the way back.
  void back(const Step& step, const std::vector<std::size_t>& frames, const FrameSettings& settings,
            Reading reading) {
    const bool own = plan_.run.merge.all_frames || step.selection;
    say(step.file + (own ? selection_text(frames) : std::string()));
    add(step, frames, settings, own, reading);
  }

 private:
  void say(const std::string& name) {
    if (!plan_.run.quiet) err_.say(format("Merging %s ...\n", shown_name(name).c_str()));
  }

  // Frames taken in any order from the whole input (unoptimised with -U),
  // which is let go unless it is kept for a later reading.
  void add(const Step& step, const std::vector<std::size_t>& frames, const FrameSettings& settings,
           bool own_control, Reading reading) {
    Input& input = *step.input;
    merger_.add_frames(whole(input), shown_name(step.file), frames, settings,
                       {step.source, own_control});
    if (reading == Reading::Last || !input.keeps_what_is_read()) {
      unoptimized_.erase(&input);
      input.release();
    }
  }

  // The whole of `input`; with -U its frames made whole, once for the run.
  std::string_view whole(Input& input) {
    if (!plan_.run.unoptimize) return input.whole(read_buffer_);
    auto [kept, added] = unoptimized_.try_emplace(&input);
    if (added) {
      MergeReading reading(input, read_buffer_, Reading::Again, true, true, warnings_);
      kept->second = reading.whole();
    }
    return kept->second;
  }

  const Plan& plan_;
  Merger& merger_;
  Writer& err_;
  WarningSink& warnings_;
  std::span<std::uint8_t> read_buffer_;
  std::unordered_map<const Input*, std::string> unoptimized_;
};

// The file steps a bounce plays back, with the settings and the frames
// each was merged with.
struct Played {
  std::vector<const Step*> steps;
  std::vector<FrameSettings> settings;
  std::vector<Pick> picks;

  void note(const Step& step, const FrameSettings& with, bool every_frame) {
    picks.push_back({steps.size(), every_frame ? step.frames : std::vector<std::size_t>{0}});
    steps.push_back(&step);
    settings.push_back(with);
  }
};

// Plays the frames back, each input let go after its last pick.
void play_back(FileMerge& files, const Played& played) {
  const std::vector<Pick> back = played_back(played.picks);
  std::unordered_map<const Input*, std::size_t> last_pick;
  for (std::size_t k = 0; k < back.size(); ++k)
    last_pick[played.steps[back[k].input]->input.get()] = k;
  for (std::size_t k = 0; k < back.size(); ++k) {
    const Step& step = *played.steps[back[k].input];
    const bool last = last_pick[step.input.get()] == k;
    files.back(step, back[k].frames, played.settings[back[k].input],
               last ? Reading::Last : Reading::Again);
  }
}

// Walks the command line: options change the settings for the files after
// them, and each file is merged in its turn; a bounce then plays the frames
// back. Each input is let go after the last step that reads it.
void merge_files(Plan& plan, Merger& merger, Writer& err, WarningSink& warnings,
                 PlayedBackWarnings& said, FrameSettings settings,
                 std::span<std::uint8_t> read_buffer) {
  FileMerge files(plan, merger, err, said, read_buffer);
  std::unordered_map<const Input*, const Step*> last_naming;
  for (const Step* step : file_steps(plan)) {
    if (step->input->shared()) last_naming[step->input.get()] = step;
  }
  const bool bounce = plan.run.bounce;
  std::size_t merged = 0;
  Played played;
  for (const Step& step : plan.steps) {
    if (step.option) {
      apply(*step.option, settings);
      if (!plan.run.quiet) err.say(echo_line(*step.option));
      warn_if_without_effect(step, merged, plan.files, warnings);
    } else if (!step.left_out) {
      const bool last =
          !bounce && (!step.input->shared() || last_naming[step.input.get()] == &step);
      files.forward(step, settings, last ? Reading::Last : Reading::Again);
      ++merged;
      if (bounce) played.note(step, settings, step.selection || plan.run.merge.all_frames);
    }
  }
  if (!bounce) return;
  said.turn_back();
  play_back(files, played);
}

}  // namespace

void write_animation(Plan& plan, Writer& out, Writer& err, WarningSink& warnings,
                     const FrameSettings& start) {
  std::vector<std::uint8_t> read_buffer(kInputBufferSize);
  look_ahead_at_inputs(plan, start, read_buffer);
  PlayedBackWarnings said(warnings);
  MergeOptions options = plan.run.merge;
  options.whole_frames = plan.run.unoptimize;
  // With -O the merge's stream goes through the optimizer as it is written.
  std::optional<OptimizingWriter> optimizing;
  if (plan.run.optimize) optimizing.emplace(out);
  Merger merger(optimizing ? optimizing->writer() : out, said, options);
  merge_files(plan, merger, err, warnings, said, start, read_buffer);
  merger.finish();
  if (optimizing) optimizing->finish();
  out.flush();
}

}  // namespace zoetrix
