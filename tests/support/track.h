// Runs the image data copier on bytes in memory and gathers what it did.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "driver/the_end.h"
#include "io/reader.h"
#include "io/writer.h"
#include "merge/merge.h"

namespace fixture {

struct Tracked {
  std::string out;                         // bytes written
  std::string log;                         // warnings and messages
  std::optional<zoetrix::Stop> stop;       // the fatal stop, if any
  std::vector<zoetrix::TracedCode> codes;  // every code read, with its width
  std::size_t consumed = 0;                // input bytes read
};

// Copies the image data at the start of `input` (its minimum code size byte
// first). With `walk` every prefix chain is walked.
inline Tracked track(const std::string& input, bool walk = false,
                     zoetrix::MergeState* shared = nullptr) {
  Tracked t;
  zoetrix::MergeState own;
  zoetrix::MergeState& st = shared != nullptr ? *shared : own;
  zoetrix::Writer log(&t.log);
  zoetrix::Writer out(&t.out);
  st.log = &log;
  zoetrix::Reader in(input, "in.gif");
  try {
    zoetrix::GIF_Decompress_Traced(st, in, out, walk, t.codes);
  } catch (const zoetrix::Stop& s) {
    t.stop = s;
  }
  out.flush();
  log.flush();
  st.log = nullptr;
  t.consumed = input.size() - in.buffered();
  return t;
}

}  // namespace fixture
