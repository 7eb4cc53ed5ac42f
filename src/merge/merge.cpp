#include "merge/merge.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "base/format.h"
#include "base/stop.h"
#include "merge/control_blocks.h"
#include "merge/image_data.h"

namespace zoetrix {
namespace {

bool same_table(const ColourTable& a, const ColourTable& b) {
  return a.entries == b.entries && std::memcmp(a.rgb.data(), b.rgb.data(), a.bytes()) == 0;
}

// Writes the separator, the image descriptor and the colour table the frame
// keeps. A later file's global colours become its image's local table, so
// that each frame keeps its own colours; a file without a global table has
// nothing to carry, and its image is drawn with the output's global table.
// With `share`, a table equal to the output's global one is left out.
void write_image_header(Writer& out, const Image& image, const Screen& screen, bool first_file,
                        const OutputState& output, bool share) {
  const bool has_local = image.local_table.entries > 0;
  const bool carry = !first_file && screen.global_table.entries > 0;
  std::array<std::uint8_t, 9> descriptor = image.descriptor;
  std::uint8_t& packed = descriptor[8];
  if (carry) packed |= kColourTableFlag;
  if (!has_local)
    packed = static_cast<std::uint8_t>((packed & ~kSizeFieldMask) | screen.size_field);
  const ColourTable* kept = has_local ? &image.local_table : carry ? &screen.global_table : nullptr;
  if (share && kept != nullptr && same_table(*kept, output.global_table)) {
    kept = nullptr;
    packed &= static_cast<std::uint8_t>(~(kColourTableFlag | kSizeFieldMask));
  }
  // Left, top, width and height pass unchanged: a later file's image keeps
  // its own offsets on the output's logical screen.
  out.put(kImageSeparator);
  out.write(descriptor.data(), descriptor.size());
  if (kept != nullptr) out.write(kept->rgb.data(), kept->bytes());
}

// The colour table a frame is drawn with: its own, else its file's global
// table, else the output's.
const ColourTable& table_drawn_with(const Image& image, const Screen& screen,
                                    const OutputState& output) {
  if (image.local_table.entries > 0) return image.local_table;
  if (screen.global_table.entries > 0) return screen.global_table;
  return output.global_table;
}

// A frame that reaches outside the logical screen is cut off by viewers.
void warn_if_outside_screen(const Image& image, const OutputState& output, std::string_view name,
                            Writer& log) {
  if (image.left() + image.width() <= output.screen.width &&
      image.top() + image.height() <= output.screen.height) {
    return;
  }
  log.say(
      format("Frame of %.*s is %ux%u at %u,%u and reaches outside the %ux%u screen; "
             "viewers cut it off (--screen=fit makes room)\n",
             static_cast<int>(name.size()), name.data(), image.width(), image.height(),
             image.left(), image.top(), output.screen.width, output.screen.height));
}

// The settings a frame is written with. Merging every image, a frame keeps
// the delay and disposal of its own graphic control block where no option
// set them, and the first frame the input's loop count unless -l was given.
RunSettings frame_settings(const RunSettings& run, const BeforeImage& before, bool all_frames) {
  RunSettings frame = run;
  if (!all_frames) return frame;
  if (before.control && !run.delay_given) frame.delay = before.control->delay;
  if (before.control && !run.disposal_given) frame.disposal = before.control->disposal;
  if (before.loop_count && !run.loop_count_given) frame.loop_count = *before.loop_count;
  return frame;
}

}  // namespace

void Merger::add_file(Reader& in, const RunSettings& settings) {
  const bool first_file = !output_.header_written;
  const Screen screen = read_screen(in, first_file ? &out_ : nullptr, options_.screen);
  if (first_file) {
    output_.header_written = true;
    output_.screen = options_.screen.value_or(screen.size());
    output_.global_table = screen.global_table;
  }
  BeforeImage before = skip_to_image(in);
  for (bool first_image = true;; first_image = false) {
    const Image image = read_image(in);
    add_frame(in, screen, image, settings, before, first_file, first_file && first_image);
    std::optional<BeforeImage> next = skip_to_next_image(in);
    if (next && !options_.all_frames) {
      const std::string name(in.name());
      log_.say(
          format("%s holds more than one image; only its first image is merged (-a merges "
                 "them all)\n",
                 name.c_str()));
    }
    if (!next || !options_.all_frames) return;
    before = *next;
  }
}

void Merger::add_frame(Reader& in, const Screen& screen, const Image& image,
                       const RunSettings& settings, const BeforeImage& before, bool first_file,
                       bool first_frame) {
  warn_if_outside_screen(image, output_, in.name(), log_);
  const RunSettings frame = frame_settings(settings, before, options_.all_frames);
  const std::optional<std::uint8_t> transparent =
      before.control ? before.control->transparent : std::nullopt;
  write_control_blocks(out_, frame, table_drawn_with(image, screen, output_), transparent,
                       first_frame, log_);
  write_image_header(out_, image, screen, first_file, output_, options_.share_palette);
  copy_image_data(in, out_, tracker_, log_);
}

void Merger::finish() {
  out_.put(kTrailer);
}

ScreenSize fit_screen(Reader& in, bool all_frames, ScreenSize so_far) {
  try {
    read_screen(in, nullptr);
    skip_to_image(in);
    for (;;) {
      const Image image = read_image(in);
      so_far.width = std::min(std::max(so_far.width, image.left() + image.width()), 65535U);
      so_far.height = std::min(std::max(so_far.height, image.top() + image.height()), 65535U);
      if (!all_frames) break;
      skip_image_data(in);
      if (!skip_to_next_image(in)) break;
    }
  } catch (const Stop&) {
    // Measured as far as it could be read; the merge reports the damage.
  }
  return so_far;
}

}  // namespace zoetrix
