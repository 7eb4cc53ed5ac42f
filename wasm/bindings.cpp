// What the JavaScript package calls: the C interface with plain numbers in
// place of its structures, so that JavaScript needs to know no structure's
// layout. The merge keeps its output and warnings, worded in the package's
// terms (or the page's); JavaScript copies them out. An inspection hands
// its frames over as numbers, many at a time, and the rest of its report as
// JSON without the frames.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "api/api_internal.h"
#include "gif/lzw_in_order.h"
#include "zoetrix.h"

namespace {

// How JavaScript names whose terms the words are in: the package's, the
// page's, or (for the package's tests) the program's.
zoetrix::Audience audience_of(int audience) {
  switch (audience) {
    case 1:
      return zoetrix::Audience::Page;
    case 2:
      return zoetrix::Audience::CommandLine;
    default:
      return zoetrix::Audience::Package;
  }
}

}  // namespace

extern "C" {

// A merge in `*made` (NULL when memory ran out), with room for an output of
// `output_size` bytes; the kind of zoetrix_merge_open.
int zoetrix_js_open(int loop_count, int all_frames, int share_palette, int screen, unsigned width,
                    unsigned height, int audience, std::uint32_t output_size,
                    zoetrix_merge** made) {
  zoetrix_options o;
  zoetrix_options_init(&o);
  o.loop_count = loop_count;
  o.all_frames = all_frames;
  o.share_palette = share_palette;
  o.screen = screen;
  o.screen_width = width;
  o.screen_height = height;
  const zoetrix_kind kind = zoetrix_merge_open(made, &o, nullptr, nullptr);
  if (kind != ZOETRIX_OK) return kind;
  zoetrix::api::set_audience(*made, audience_of(audience));
  return zoetrix::api::reserve_output(*made, output_size);
}

// `frames` is a selection ("3-7", "-1", ...), or null for the input as the
// merge's options take it.
int zoetrix_js_add(zoetrix_merge* merge, const void* data, std::uint32_t size, const char* name,
                   int delay, int disposal, std::int32_t transparent_colour, const char* frames) {
  zoetrix_input_options o;
  zoetrix_input_options_init(&o);
  o.delay = delay;
  o.disposal = disposal;
  o.transparent_colour = transparent_colour;
  if (frames != nullptr)
    return zoetrix_merge_add_memory_frames(merge, data, size, name, &o, frames);
  return zoetrix_merge_add_memory(merge, data, size, name, &o);
}

const unsigned char* zoetrix_js_output(const zoetrix_merge* merge) {
  return zoetrix_merge_output(merge, nullptr);
}

std::uint32_t zoetrix_js_output_size(const zoetrix_merge* merge) {
  size_t size = 0;
  zoetrix_merge_output(merge, &size);
  return static_cast<std::uint32_t>(size);
}

int zoetrix_js_warning_kind(const zoetrix_merge* merge, std::uint32_t index) {
  zoetrix_kind kind = ZOETRIX_OK;
  zoetrix_merge_warning(merge, index, &kind, nullptr);
  return kind;
}

int zoetrix_js_warning_input(const zoetrix_merge* merge, std::uint32_t index) {
  int input = -1;
  zoetrix_merge_warning(merge, index, nullptr, &input);
  return input;
}

const char* zoetrix_js_warning(const zoetrix_merge* merge, std::uint32_t index) {
  return zoetrix_merge_warning(merge, index, nullptr, nullptr);
}

// What the GIF at `data` holds, its problems worded for `audience`.
zoetrix_info* zoetrix_js_inspect(const void* data, std::uint32_t size, const char* name,
                                 int audience) {
  return zoetrix::api::inspect_without_reports(data, size, name, audience_of(audience));
}

// The report's JSON object without its frames, to be freed with free();
// NULL when memory ran out.
char* zoetrix_js_info_head(zoetrix_info* info) {
  try {
    const std::string json = zoetrix::api::json_without_frames(info);
    auto* copy = static_cast<char*>(std::malloc(json.size() + 1));
    if (copy != nullptr) std::memcpy(copy, json.c_str(), json.size() + 1);
    return copy;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// The facts of frames `first` to `first + count - 1`, one after the other,
// into `out`: every zoetrix_frame_field of a frame, in their order. Returns
// how many numbers a frame has.
int zoetrix_js_frames(const zoetrix_info* info, std::uint32_t first, std::uint32_t count,
                      double* out) {
  zoetrix::api::frame_values(info, first, count, out);
  return zoetrix::api::kFrameFields;
}

// Whether this module takes in-order LZW codes eight at a time (SIMD128).
int zoetrix_js_simd() {
  return zoetrix::eight_at_a_time_available() ? 1 : 0;
}

}  // extern "C"
