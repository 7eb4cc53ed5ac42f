// An animation and the places in it where a read that fails tells a
// failure from the end: in the header, between frames, inside image data,
// just before a data terminator and just before the trailer.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "fixtures/gif_fixture.h"
#include "support/animations.h"

namespace fixture {

struct ReadFault {
  const char* name;
  std::size_t offset;  // the first byte that cannot be read
};

struct FaultyAnimation {
  Bytes bytes;
  std::vector<ReadFault> faults;
};

// Three frames on a 16x12 screen that loops for ever; `padding` bytes of
// comments before the first frame make the file as large as a test needs.
inline FaultyAnimation faulty_animation(std::size_t padding = 0) {
  const std::vector<Rgb> table = palette({{0, 0, 0}, {90, 90, 90}, {180, 180, 180}}, 1);
  Bytes comments;
  while (comments.size() < padding)
    comments += comment(Bytes(250, 'x'));
  const FrameSpec frames[] = {
      {comments + loop_block(0) + graphic_control(0x04, 10, 0), image(0, 0, 16, 12, 1)},
      {graphic_control(0x04, 20, 0), image(0, 0, 16, 12, 2)},
      {graphic_control(0x04, 30, 0), image(4, 3, 8, 6, 3)},
  };
  const Bytes head = animation(16, 12, table, {});
  FaultyAnimation a{head.substr(0, head.size() - 1), {{"InTheHeader", 4}}};
  for (const FrameSpec& f : frames) {
    const Bytes one = animation(16, 12, table, {f});
    const std::size_t at = a.bytes.size();
    a.bytes += one.substr(head.size() - 1, one.size() - head.size());
    if (&f == &frames[1]) {
      a.faults.push_back({"BetweenFrames", at});
      // After the descriptor, the minimum code size, the first sub-block's
      // length and one byte of its data.
      a.faults.push_back({"InsideImageData", at + f.before.size() + 10 + 3});
      a.faults.push_back({"BeforeATerminator", a.bytes.size() - 1});
    }
  }
  a.faults.push_back({"BeforeTheTrailer", a.bytes.size()});
  a.bytes += ";";
  return a;
}

}  // namespace fixture
