// Making one image that turns what a viewer shows (the base) into what it
// should show next (the target): its rectangle, colour table, transparent
// index and compressed data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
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

// What the target needs drawn over the base: the image's rectangle and
// how many of its pixels must be drawn.
struct FrameNeeds {
  bool drawable = true;  // no pixel to draw is transparent or unknown
  Rect rect;
  std::size_t changed = 0;  // pixels to draw

  bool possible() const { return drawable; }
  // A rough size of the image, to rank ways of drawing the same target:
  // pixels to draw cost most, pixels left as they are little.
  std::size_t estimate() const { return changed + (rect.area() - changed) / 8; }
};

FrameNeeds measure_frame(const FrameGoal& goal);

// Whether the colours `canvas` shows are more than one colour table holds:
// then no image of the whole screen can show it, whatever is under it.
bool more_colours_than_a_table(const Canvas& canvas);

// How the image is made: its colour table and what its unchanged pixels
// become.
struct FrameChoice {
  bool global_table = false;
  // Unchanged pixels: 0 all transparent, 1 their own colour where the table
  // has it, 2 whichever continues the run of the pixel before.
  int unchanged = 2;
};

struct MadeFrame {
  std::string image;  // image separator through the data's terminator
  Rect rect;
  std::optional<std::uint8_t> transparent;
  FrameChoice choice;
};

// What make_frame encoded last, and the length of the data it made.
struct LastEncoding {
  std::vector<std::uint8_t> indices;
  int code_size = 0;
  LzwEffort effort = LzwEffort::Greedy;
  std::size_t data_size = 0;
};

// Working memory kept from one frame to the next.
struct FrameScratch {
  std::vector<std::uint8_t> indices;
  std::string data;
  LastEncoding last;
};

// The length of the image data encode_image_data would make of `indices`,
// when it is known without encoding them: they are the indices make_frame
// encoded last, or those with other numbers for the same colours (wherever
// one has a given index, the other has one same index), with the same code
// size and effort. The encoder's choices depend only on which pixels are
// alike, so both give codes of the same widths.
std::optional<std::size_t> known_data_size(const FrameScratch& scratch,
                                           std::span<const std::uint8_t> indices, int code_size,
                                           LzwEffort effort);

// Makes the image for `goal`, whose needs are `needs` (measure_frame's),
// encoded with goal.effort. A small image is made every way and the
// smallest kept (the ways compared with the greedy encoder); a large one
// takes the colour table that should cost least and continues runs through
// what it leaves. With `fixed`, it is made that way. Nothing when no image
// can: the target is transparent or unknown where the base differs, or its
// pixels to draw need more than 256 colours.
std::optional<MadeFrame> make_frame(const FrameGoal& goal, const FrameNeeds& needs,
                                    FrameScratch& scratch, const FrameChoice* fixed = nullptr);

inline std::optional<MadeFrame> make_frame(const FrameGoal& goal, FrameScratch& scratch) {
  return make_frame(goal, measure_frame(goal), scratch);
}

}  // namespace zoetrix
