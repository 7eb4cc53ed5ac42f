// Merging input GIFs into one animated GIF89a stream.
//
// The first input supplies the output's header, logical screen and global
// colour table; every input contributes its first image (or, when asked, all
// of them) as frames, whose colours travel with them as local colour tables
// when they were global. Every call either returns having done its whole job
// or ends the run with a fatal `Stop`; warnings go to the log and the merge
// goes on.
#pragma once

#include <optional>

#include "io/reader.h"
#include "io/writer.h"
#include "merge/gif_format.h"
#include "merge/gif_reading.h"
#include "merge/lzw_tracker.h"
#include "merge/settings.h"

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
};

// What the output holds so far.
struct OutputState {
  bool header_written = false;
  ScreenSize screen;  // the logical screen's size
  // The output's global colour table (the first input's), which a frame with
  // no table of its own is drawn with.
  ColourTable global_table;
};

// One merged stream: writes to `out`, warnings to `log`.
class Merger {
 public:
  Merger(Writer& out, Writer& log, const MergeOptions& options = {})
      : out_(out), log_(log), options_(options) {}

  // Merges the first image of the GIF read from `in` (every image, with
  // all_frames) as the next frames, with the settings in force for it. The
  // first input also gives the output's header.
  void add_file(Reader& in, const RunSettings& settings);

  // Ends the stream with the trailer.
  void finish();

 private:
  void add_frame(Reader& in, const Screen& screen, const Image& image, const RunSettings& settings,
                 const BeforeImage& before, bool first_file, bool first_frame);

  Writer& out_;
  Writer& log_;
  MergeOptions options_;
  OutputState output_;
  LzwTracker tracker_;
};

// The smallest screen that holds every frame the input `in` gives (its first
// image, or every image with `all_frames`) at its position, widened to take
// in `so_far`. Looks at descriptors only; a damaged input is measured as far
// as it can be read, and its damage is left for the merge to report.
ScreenSize fit_screen(Reader& in, bool all_frames, ScreenSize so_far);

}  // namespace zoetrix
