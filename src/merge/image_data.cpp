#include "merge/image_data.h"

#include <string>

#include "base/format.h"
#include "base/stop.h"

namespace zoetrix {
namespace {

// After the end code: the rest of the current sub-block, any further
// sub-blocks and the terminator, so the image keeps all its data. Returns the
// number of bytes the last sub-block announced but the input did not have,
// and sets `cut` when the input ended before the terminator.
std::size_t copy_tail(Reader& in, std::size_t left_in_block, bool& cut) {
  std::size_t rest = left_in_block;
  for (;;) {
    const std::size_t got = in.skip(rest);
    if (got < rest) {
      cut = true;
      return rest - got;
    }
    const int length = in.get();
    if (length <= 0) {
      cut = length < 0;
      return 0;
    }
    rest = static_cast<std::size_t>(length);
  }
}

int read_minimum_code_size(Reader& in) {
  const int size = in.get();
  if (size < 0) stop_run("EOF in data stream\n");
  if (size > kMaxMinimumCodeSize) {
    stop_run(format("LZW minimum code size %d of %.*s is above 12\n", size,
                    static_cast<int>(in.name().size()), in.name().data()));
  }
  return size;
}

}  // namespace

void copy_image_data(Reader& in, Writer& out, LzwTracker& tracker, Writer& log,
                     const LzwTracker::Tracing* tracing) {
  const int minimum_code_size = read_minimum_code_size(in);
  out.put(minimum_code_size);

  // Every byte read from here on goes to the output as it is.
  LzwTracker::Ending ending;
  bool cut = false;
  std::size_t missing = 0;
  in.tee_begin(out);
  try {
    ending = tracker.follow(in, minimum_code_size, log, tracing);
    if (ending.at_end_code) missing = copy_tail(in, ending.left_in_block, cut);
  } catch (...) {
    in.tee_end();
    throw;
  }
  in.tee_end();

  const std::string name(in.name());
  if (!ending.at_end_code) {
    log.say(format("Image data of %s ends before its end code\n", name.c_str()));
  } else if (cut) {
    for (; missing > 0; --missing)
      out.put(0);
    out.put(0);
    log.say(
        format("Image data of %s is cut short after its end code; block closed\n", name.c_str()));
  }
}

}  // namespace zoetrix
