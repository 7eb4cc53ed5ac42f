// What the JavaScript package calls: the C interface with plain numbers in
// place of its structures, so that JavaScript needs to know no structure's
// layout. The merge keeps its output and warnings; JavaScript copies them
// out.

#include <cstdint>

#include "gif/lzw_in_order.h"
#include "zoetrix.h"

extern "C" {

zoetrix_merge* zoetrix_js_create(int loop_count, int all_frames, int share_palette, int screen,
                                 unsigned width, unsigned height) {
  zoetrix_options o;
  zoetrix_options_init(&o);
  o.loop_count = loop_count;
  o.all_frames = all_frames;
  o.share_palette = share_palette;
  o.screen = screen;
  o.screen_width = width;
  o.screen_height = height;
  return zoetrix_merge_create(&o, nullptr, nullptr);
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

// Whether this module takes in-order LZW codes eight at a time (SIMD128).
int zoetrix_js_simd() {
  return zoetrix::eight_at_a_time_available() ? 1 : 0;
}

}  // extern "C"
