// Making one image that turns what a viewer shows (the base) into what it
// should show next (the target): its rectangle, colour table, transparent
// index and compressed data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/canvas.h"
#include "gif/gif_format.h"
#include "gif/lzw_encoder.h"

namespace zoetrix {

// What the image must do.
struct FrameGoal {
  const Canvas* target = nullptr;
  const Canvas* base = nullptr;  // read only within `area`
  // Where target and base may differ; elsewhere they are the same.
  Rect area;
  // The image covers the screen and draws every pixel of the target that is
  // a colour, so that it shows the target over any base that is transparent
  // where the target is; else it covers what changed and leaves the rest.
  bool whole_screen = false;
  const ColourTable* global = nullptr;  // the stream's global colour table
  LzwEffort effort = LzwEffort::Greedy;
  // A rectangle the image covers, whatever changed (within `area`).
  Rect cover;
};

// How the image is made: its colour table and what its unchanged pixels
// become.
struct FrameChoice {
  bool global_table = false;
  // Unchanged pixels: 0 all transparent, 1 their own colour where the table
  // has it, 2 whichever continues the run of the pixel before.
  int unchanged = 0;
};

struct MadeFrame {
  std::string image;  // image separator through the data's terminator
  Rect rect;
  std::optional<std::uint8_t> transparent;
  FrameChoice choice;
};

// Working memory kept from one frame to the next.
struct FrameScratch {
  std::vector<std::uint8_t> indices;
  std::string data;
};

// Makes the smallest image it finds for `goal`, trying the ways it can be
// made with the greedy encoder and encoding the best with goal.effort; with
// `fixed`, makes it that way only. Nothing when no image can: the target is
// transparent or unknown where the base differs, or needs more than 256
// colours in one table.
std::optional<MadeFrame> make_frame(const FrameGoal& goal, FrameScratch& scratch,
                                    const FrameChoice* fixed = nullptr);

}  // namespace zoetrix
