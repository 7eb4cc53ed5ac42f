// Small animations for tests that run the program: frames placed on a
// screen, each with the blocks that stand before it.
#pragma once

#include <cstdint>
#include <vector>

#include "fixtures/gif_fixture.h"

namespace fixture {

// One frame of a test animation: what stands before its image separator,
// and the image.
struct FrameSpec {
  Bytes before;
  ImageSpec image;
};

// An image of `width` x `height` at `left`, `top`: a picture in 4 colours
// that `phase` changes.
inline ImageSpec image(int left, int top, int width, int height, int phase) {
  ImageSpec im;
  im.left = static_cast<std::uint16_t>(left);
  im.top = static_cast<std::uint16_t>(top);
  im.width = static_cast<std::uint16_t>(width);
  im.height = static_cast<std::uint16_t>(height);
  im.pixels = picture(width, height, 4, phase);
  im.lzw.min_code_size = 2;
  return im;
}

// An animation: a screen of `width` x `height` with `table` as its global
// colour table (none when empty), then the frames.
inline Bytes animation(int width, int height, const std::vector<Rgb>& table,
                       const std::vector<FrameSpec>& frames) {
  GifSpec g;
  g.width = static_cast<std::uint16_t>(width);
  g.height = static_cast<std::uint16_t>(height);
  if (!table.empty()) g.global_table = table;
  g.after_images = "";
  const Bytes head = make_gif(g);
  Bytes gif = head;
  for (const FrameSpec& f : frames) {
    g.images = {f.image};
    gif += f.before + make_gif(g).substr(head.size());
  }
  return gif + ";";
}

}  // namespace fixture
