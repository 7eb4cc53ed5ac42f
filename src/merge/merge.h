// Merging input GIFs into one animated GIF89a stream.
//
// The first input supplies the output's header, logical screen and global
// colour table; every input contributes its first image (or, when asked, all
// of them) as frames, whose colours travel with them as local colour tables
// when they were global. Every call either returns having done its whole job
// or ends the run with a fatal `Stop`; warnings go to a sink and the merge
// goes on.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/input_warnings.h"
#include "base/message.h"
#include "gif/gif_format.h"
#include "gif/gif_reading.h"
#include "gif/lzw_tracker.h"
#include "io/reader.h"
#include "io/writer.h"
#include "merge/frame_settings.h"

namespace zoetrix {

// How fast the animation plays, as a fraction: every delay becomes
// delay * den / num hundredths of a second, rounded to whole hundredths. A
// delay of 2 or more that would become 0 or 1, which browsers show as 10,
// becomes 2 unless `exact`.
struct Speed {
  std::uint32_t num = 1;
  std::uint32_t den = 1;
  std::string text;  // as it was given, for messages; empty when none was
  bool exact = false;

  bool changes_delays() const { return num != den; }
};

// How the whole merge is done.
struct MergeOptions {
  // Every image of every input becomes a frame, keeping what its own graphic
  // control block says where no option says otherwise.
  bool all_frames = false;
  // The output's screen size; the first input's when not given.
  std::optional<ScreenSize> screen;
  // A frame's colour table that equals the output's global one is left out.
  bool share_palette = false;
  // Merging every image with no loop count given: the loop count browsers
  // obey in the first input that has one (its last loop block), when it was
  // looked for before the merge began (see look_ahead). Else the first
  // input's own, before its first image, is taken.
  std::optional<int> loop_count_found;
  // Every delay written is scaled by this.
  Speed speed;
  // Every input's frames are whole screens that show all they show by
  // themselves (unoptimised): one moved after a frame that cleared the whole
  // screen shows what it showed.
  bool whole_frames = false;
};

// Where picked frames come from, and how they are merged.
struct PickedFrom {
  // Tells inputs apart for the check of frames moved away from the frame
  // they were drawn after: the frames of one file share a source.
  std::size_t source = 0;
  // A frame keeps its own graphic control block where no option says
  // otherwise, as with all_frames (frames of a selection); else it gets one
  // as the first image of an input does.
  bool own_control = true;
};

// What the output holds so far.
struct OutputState {
  bool header_written = false;
  ScreenSize screen;  // the logical screen's size
  // The output's global colour table (the first input's), which a frame with
  // no table of its own is drawn with.
  ColourTable global_table;
};

// One merged stream: writes to `out`, warnings to `warnings`.
class Merger {
 public:
  Merger(Writer& out, WarningSink& warnings, const MergeOptions& options = {})
      : out_(out), warnings_(warnings), options_(options) {}

  // Merges the first image of the GIF read from `in` (every image, with
  // all_frames) as the next frames, with the settings in force for it. The
  // first input also gives the output's header; `source`, when given, tells
  // add_frames which input that was.
  void add_file(Reader& in, const FrameSettings& settings,
                std::optional<std::size_t> source = std::nullopt);

  // Merges the frames `frames` (counted from 0) of the GIF `gif`, held
  // whole in memory, in that order; a frame may come more than once. The
  // first input gives the output's header, whichever frames it gives, and
  // its frames keep using the global colour table wherever they stand. A
  // frame that stands after another than the one before it in its input,
  // and may need what that one drew, is warned of. A frame beyond the
  // input's frames ends the run.
  void add_frames(std::string_view gif, std::string_view name, std::span<const std::size_t> frames,
                  const FrameSettings& settings, const PickedFrom& from);

  // Ends the stream with the trailer.
  void finish();

 private:
  Screen start_input(Reader& in, bool first_file);
  std::size_t add_images(Reader& in, const FrameSettings& settings, InputWarnings& warnings);
  void add_picked(std::string_view gif, std::string_view name, std::span<const std::size_t> frames,
                  const FrameSettings& settings, const PickedFrom& from, InputWarnings& warnings);
  std::optional<FrameControl> add_frame(Reader& in, const Screen& screen, const Image& image,
                                        const FrameSettings& settings,
                                        const ImageExtensions& extensions, bool header_file,
                                        bool first_frame, bool own_control,
                                        InputWarnings& warnings);
  void warn_if_moved(const Image& image, const std::optional<FrameControl>& control,
                     std::size_t frame, const PickedFrom& from, bool over_nothing,
                     WarningSink& warnings) const;
  void warn_if_small(int delay, WarningSink& warnings);

  // The frame merged last by add_frames: its source and its place there.
  struct Played {
    std::size_t source;
    std::size_t frame;
  };

  Writer& out_;
  WarningSink& warnings_;
  MergeOptions options_;
  OutputState output_;
  LzwTracker tracker_;
  std::optional<Played> last_played_;
  // Nothing shows on the screen after the last frame written: there is
  // none yet, or it covered the screen and cleared it.
  bool screen_empty_ = true;
  // The source of the input that gave the header, when it is known.
  std::optional<std::size_t> header_source_;
  // The last delay below 2 that options set and a warning told of.
  std::optional<int> small_delay_told_;
};

// Pieces of one frame's merge that rewriting a file into itself shares.

// A frame that reaches outside the logical screen is cut off by viewers.
void warn_if_outside_screen(const Image& image, const OutputState& output, WarningSink& warnings);

// A delay played at `speed`: scaled and rounded to whole hundredths (half
// up), within what a GIF holds; a delay changed by rounding or cut to fit is
// warned of.
int at_speed(int delay, const Speed& speed, WarningSink& warnings);

// A frame `frame` that was made to be drawn over the frame before it in its
// input, and now follows another, is warned of when it does not cover
// `screen` or marks a transparent colour.
void warn_if_drawn_over_another(const Image& image, const std::optional<FrameControl>& control,
                                std::size_t frame, ScreenSize screen, WarningSink& warnings);

// What an input shows before it is merged, read by the framing of its blocks
// without following codes.
struct LookAhead {
  // The smallest screen that holds its frames at their positions (its first
  // image's, or every image's with all_frames), widened to take in what it
  // was given.
  ScreenSize fit;
  // The loop count browsers obey in it: its last loop block's (looked for
  // only with all_frames or find_loop).
  std::optional<int> loop_count;
  // Where each image reaches on the screen, its right and bottom edges
  // (every image, when asked for with all_frames).
  std::vector<ScreenSize> extents;
  // The images found: each image separator reached counts, also when what
  // follows it is damaged (every image with all_frames, else at most one).
  std::size_t images = 0;
  // What ended the reading early, if anything: the damage the merge of the
  // input will meet, unnamed.
  std::optional<Message> fault;
};

// Looks ahead into the input `in`; `so_far` is the screen that fits the
// inputs before it. With `find_loop`, every block is read for the loop
// count, also when only the first image is merged; with `extents`, where
// each image reaches is kept. A damaged input is read as far as it can be,
// and its damage is left for the merge to report; a read that fails ends
// the run.
LookAhead look_ahead(Reader& in, bool all_frames, ScreenSize so_far, bool find_loop = false,
                     bool extents = false);

// The screen `so_far` widened to take in the images `frames` of a look
// ahead's `extents`.
ScreenSize fit_of(ScreenSize so_far, const std::vector<ScreenSize>& extents,
                  const std::vector<std::size_t>& frames);

}  // namespace zoetrix
