// Merging input GIFs into one animated GIF89a stream.
//
// The first input supplies the output's header, logical screen and global
// colour table; every input contributes its first image as a frame, whose
// colours travel with it as a local colour table when they were global. Every
// call either returns having done its whole job or ends the run with a fatal
// `Stop`; warnings go to the log and the merge goes on.
#pragma once

#include "io/reader.h"
#include "io/writer.h"
#include "merge/gif_format.h"
#include "merge/lzw_tracker.h"
#include "merge/settings.h"

namespace zoetrix {

// What the output holds so far.
struct OutputState {
  bool header_written = false;
  unsigned screen_width = 0;  // of the logical screen, the first input's
  unsigned screen_height = 0;
  // The output's global colour table (the first input's), which a frame with
  // no table of its own is drawn with.
  ColourTable global_table;
};

// One merged stream: writes to `out`, warnings to `log`.
class Merger {
 public:
  Merger(Writer& out, Writer& log) : out_(out), log_(log) {}

  // Merges the first image of the GIF read from `in` as the next frame,
  // with the settings in force for it. The first input also gives the
  // output's header.
  void add_file(Reader& in, const RunSettings& settings);

  // Ends the stream with the trailer.
  void finish();

  const OutputState& output() const { return output_; }

 private:
  Writer& out_;
  Writer& log_;
  OutputState output_;
  LzwTracker tracker_;
};

}  // namespace zoetrix
