// Runs the image data copier on bytes in memory and gathers what it did.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/stop.h"
#include "gif/image_data.h"
#include "gif/lzw_tracker.h"
#include "io/reader.h"
#include "io/writer.h"
#include "support/messages.h"

namespace fixture {

struct Tracked {
  std::string out;                         // bytes written
  std::vector<zoetrix::Message> warnings;  // as the copier gave them
  std::optional<zoetrix::Stop> stop;       // the fatal stop, if any
  std::vector<zoetrix::TracedCode> codes;  // every code read, with its width
  std::size_t consumed = 0;                // input bytes read
};

// How a tracker takes codes in order: eight at a time where the CPU can, or
// one at a time.
using Unpacking = zoetrix::LzwTracker::Unpacking;

// Copies the image data at the start of `input` (its minimum code size byte
// first), of an image of `pixels` pixels (as that many by 1). With `walk`
// every prefix chain is walked. A `shared` tracker keeps
// its table from one call to the next; otherwise one is made with
// `unpacking`. Without `traced` the codes are not recorded, and the copier
// runs just as the program runs it.
inline Tracked track(const std::string& input, std::uint64_t pixels, bool walk = false,
                     zoetrix::LzwTracker* shared = nullptr,
                     Unpacking unpacking = Unpacking::Fastest, bool traced = true) {
  Tracked t;
  zoetrix::LzwTracker own(unpacking);
  zoetrix::LzwTracker& tracker = shared != nullptr ? *shared : own;
  RecordedWarnings warnings;
  zoetrix::Writer out(&t.out);
  zoetrix::Reader in(input, "in.gif");
  const zoetrix::LzwTracker::Tracing tracing{walk, &t.codes};
  try {
    zoetrix::copy_image_data(in, out, tracker, static_cast<unsigned>(pixels), 1, warnings,
                             traced || walk ? &tracing : nullptr);
  } catch (const zoetrix::Stop& s) {
    t.stop = s;
  }
  out.flush();
  t.warnings = std::move(warnings.messages);
  t.consumed = input.size() - in.buffered();
  return t;
}

}  // namespace fixture
