// Merging input GIFs into one animated GIF89a stream.
//
// The first input supplies the output's header, logical screen and global
// colour table; every input contributes its first image (or, when asked, all
// of them) as frames, whose colours travel with them as local colour tables
// when they were global. Every call either returns having done its whole job
// or ends the run with a fatal `Stop`; warnings go to a sink and the merge
// goes on.
#pragma once

#include <optional>

#include "base/message.h"
#include "io/reader.h"
#include "io/writer.h"
#include "merge/frame_settings.h"
#include "merge/gif_format.h"
#include "merge/gif_reading.h"
#include "merge/input_warnings.h"
#include "merge/lzw_tracker.h"

namespace zoetrix {

// How the whole merge is done.
struct MergeOptions {
  // Every image of every input becomes a frame, keeping what its own graphic
  // control block says where no option says otherwise.
  bool all_frames = false;
  // The output's screen size; the first input's when not given.
  std::optional<ScreenSize> screen;
  // A frame's colour table that equals the output's global one is left out.
  bool share_palette = false;
  // Merging every image with no loop count given: the first loop count in
  // the inputs, wherever it stands, when it was looked for before the merge
  // began (see look_ahead). Else the first input's own, before its first
  // image, is taken.
  std::optional<int> loop_count_found;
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
  // first input also gives the output's header.
  void add_file(Reader& in, const FrameSettings& settings);

  // Ends the stream with the trailer.
  void finish();

 private:
  void add_images(Reader& in, const FrameSettings& settings, InputWarnings& warnings);
  void add_frame(Reader& in, const Screen& screen, const Image& image,
                 const FrameSettings& settings, const ImageExtensions& extensions, bool first_file,
                 bool first_frame, InputWarnings& warnings);

  Writer& out_;
  WarningSink& warnings_;
  MergeOptions options_;
  OutputState output_;
  LzwTracker tracker_;
};

// What an input shows before it is merged, read by the framing of its blocks
// without following codes.
struct LookAhead {
  // The smallest screen that holds its frames at their positions (its first
  // image's, or every image's with all_frames), widened to take in what it
  // was given.
  ScreenSize fit;
  // The first loop count it holds, wherever it stands (looked for only with
  // all_frames).
  std::optional<int> loop_count;
};

// Looks ahead into the input `in`; `so_far` is the screen that fits the
// inputs before it. A damaged input is read as far as it can be, and its
// damage is left for the merge to report.
LookAhead look_ahead(Reader& in, bool all_frames, ScreenSize so_far);

}  // namespace zoetrix
