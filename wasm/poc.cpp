// A stand-in for the library's C API, so that the WebAssembly build can be
// tried and measured end to end: GIFs held in memory merged into one
// animation in memory. It goes when the C API comes.

#include <cstdint>
#include <new>
#include <string>
#include <string_view>

#include "base/stop.h"
#include "io/reader.h"
#include "io/writer.h"
#include "merge/lzw_tracker.h"
#include "merge/merge.h"

namespace {

// The last merge's animation (or what was written of it before a stop) and
// its warnings and message. They live until the next merge.
std::string output;
std::string messages;

}  // namespace

extern "C" {

// Merges `count` GIFs, the i-th `sizes[i]` bytes at `inputs[i]` (named
// "input i" in messages, from 1), each frame with `delay` hundredths of a
// second and, when `loop_count` is not negative, a loop block. Returns the
// run's exit status: 0 when the animation is complete.
int zoetrix_poc_merge(const std::uint8_t* const* inputs, const std::uint32_t* sizes,
                      std::uint32_t count, std::int32_t delay, std::int32_t loop_count) {
  output.clear();
  messages.clear();
  std::size_t total = 0;
  for (std::uint32_t i = 0; i < count; ++i)
    total += sizes[i];
  zoetrix::RunSettings settings;
  settings.delay = delay;
  settings.loop_count = loop_count;
  settings.loop_count_given = loop_count >= 0;
  int status = zoetrix::kExitOk;
  try {
    output.reserve(total + 64 * count + 64);
    zoetrix::Writer out(&output, std::size_t{1} << 17);
    zoetrix::Writer log(&messages);
    try {
      zoetrix::Merger merger(out, log);
      for (std::uint32_t i = 0; i < count; ++i) {
        const std::string name = "input " + std::to_string(i + 1);
        zoetrix::Reader in(std::string_view(reinterpret_cast<const char*>(inputs[i]), sizes[i]),
                           name);
        merger.add_file(in, settings);
      }
      merger.finish();
    } catch (const zoetrix::Stop& stop) {
      log.write(stop.message);
      status = stop.status;
    }
    out.flush();
    log.flush();
  } catch (const std::bad_alloc&) {
    // The animation is held in memory, of which a module has 4 GiB at most.
    messages = "Not enough memory for the animation\n";
    status = zoetrix::kExitFailure;
  }
  return status;
}

const char* zoetrix_poc_output() {
  return output.data();
}

std::uint32_t zoetrix_poc_output_size() {
  return static_cast<std::uint32_t>(output.size());
}

// 1 when this build takes in-order codes eight at a time (SIMD128), else 0.
int zoetrix_poc_simd() {
  return zoetrix::LzwTracker().unpacks_eight_at_a_time() ? 1 : 0;
}

// The messages as one string, ending in a NUL.
const char* zoetrix_poc_messages() {
  return messages.c_str();
}

}  // extern "C"
