#include "merge/merge.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "base/stop.h"
#include "merge/control_blocks.h"
#include "merge/image_data.h"
#include "merge/input_warnings.h"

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
void warn_if_outside_screen(const Image& image, const OutputState& output, WarningSink& warnings) {
  if (image.left() + image.width() <= output.screen.width &&
      image.top() + image.height() <= output.screen.height) {
    return;
  }
  Message message{MessageKind::FrameOutsideScreen};
  message.number = {image.width(), image.height(),      image.left(),
                    image.top(),   output.screen.width, output.screen.height};
  warnings.warn(message);
}

// The graphic control block a frame gets, if any. A transparent colour asked
// for is matched in the table the frame is drawn with; without one, the
// frame keeps the transparent index its input marked. Merging every image, a
// frame keeps its own block, with what options set in place of its fields;
// a frame without one keeps having none unless an option sets a field, and
// then the others are what a viewer assumes without a block.
std::optional<FrameControl> frame_control(const FrameSettings& settings,
                                          const ImageExtensions& extensions, bool all_frames,
                                          const ColourTable& drawn_with, WarningSink& warnings) {
  const bool colour_given = settings.transparent_colour >= 0;
  std::optional<std::uint8_t> transparent;
  if (colour_given) {
    transparent = static_cast<std::uint8_t>(
        match_transparent(settings.transparent_colour, drawn_with, warnings));
  } else if (extensions.control) {
    transparent = extensions.control->transparent;
  }
  if (!all_frames) return FrameControl{settings.disposal, settings.delay, transparent};
  if (!extensions.control && !settings.delay_given && !settings.disposal_given && !colour_given) {
    return std::nullopt;
  }
  FrameControl control = extensions.control.value_or(FrameControl{});
  if (settings.delay_given) control.delay = settings.delay;
  if (settings.disposal_given) control.disposal = settings.disposal;
  control.transparent = transparent;
  return control;
}

// The loop count the animation gets, written with its first frame: the one
// given before the first file; merging every image, else the first one the
// inputs hold.
std::optional<int> loop_count(const FrameSettings& settings, const ImageExtensions& extensions,
                              const MergeOptions& options) {
  if (settings.loop_count_given || !options.all_frames) {
    return settings.loop_count >= 0 ? std::optional<int>(settings.loop_count) : std::nullopt;
  }
  return options.loop_count_found ? options.loop_count_found : extensions.loop_count;
}

void warn_of_stray_bytes(const BeforeFirstImage& before, WarningSink& warnings) {
  if (before.stray_bytes == 0) return;
  Message message{MessageKind::StrayBytesSkipped};
  message.number = {static_cast<std::int64_t>(before.stray_bytes),
                    static_cast<std::int64_t>(before.first_stray)};
  warnings.warn(message);
}

}  // namespace

void Merger::add_file(Reader& in, const FrameSettings& settings) {
  InputWarnings warnings(warnings_, std::string(in.name()), options_.all_frames);
  try {
    add_images(in, settings, warnings);
  } catch (Stop& stop) {
    warnings.name(stop.message);
    warnings.flush();
    throw;
  }
  warnings.flush();
}

void Merger::add_images(Reader& in, const FrameSettings& settings, InputWarnings& warnings) {
  const bool first_file = !output_.header_written;
  const Screen screen = read_screen(in, first_file ? &out_ : nullptr, options_.screen);
  if (first_file) {
    output_.header_written = true;
    output_.screen = options_.screen.value_or(screen.size());
    output_.global_table = screen.global_table;
  }
  const BeforeFirstImage before = skip_to_image(in);
  warn_of_stray_bytes(before, warnings);
  ImageExtensions extensions = before.extensions;
  for (std::size_t frame = 0;; ++frame) {
    warnings.set_frame(frame);
    const Image image = read_image(in);
    add_frame(in, screen, image, settings, extensions, first_file, first_file && frame == 0,
              warnings);
    const AfterImage after = skip_to_next_image(in);
    if (!options_.all_frames) {
      if (after.next == AfterImage::Next::Image) warnings.warn({MessageKind::MoreThanOneImage});
      return;
    }
    if (after.next == AfterImage::Next::Stray) {
      Message message{MessageKind::StrayBytesEndFrames};
      message.number[0] = static_cast<std::int64_t>(after.stray_at);
      warnings.warn(message);
    }
    if (after.next != AfterImage::Next::Image) return;
    extensions = after.extensions;
  }
}

void Merger::add_frame(Reader& in, const Screen& screen, const Image& image,
                       const FrameSettings& settings, const ImageExtensions& extensions,
                       bool first_file, bool first_frame, InputWarnings& warnings) {
  warn_if_outside_screen(image, output_, warnings);
  const std::optional<FrameControl> control =
      frame_control(settings, extensions, options_.all_frames,
                    table_drawn_with(image, screen, output_), warnings);
  if (control) write_graphic_control(out_, *control);
  if (first_frame) {
    if (const std::optional<int> loops = loop_count(settings, extensions, options_)) {
      write_loop_block(out_, *loops);
    }
  }
  write_image_header(out_, image, screen, first_file, output_, options_.share_palette);
  copy_image_data(in, out_, tracker_, warnings);
}

void Merger::finish() {
  out_.put(kTrailer);
}

LookAhead look_ahead(Reader& in, bool all_frames, ScreenSize so_far) {
  LookAhead seen{so_far, std::nullopt};
  const auto take_loop = [&](const ImageExtensions& extensions) {
    if (all_frames && !seen.loop_count) seen.loop_count = extensions.loop_count;
  };
  try {
    read_screen(in, nullptr);
    take_loop(skip_to_image(in).extensions);
    for (;;) {
      const Image image = read_image(in);
      seen.fit.width = std::min(std::max(seen.fit.width, image.left() + image.width()), 65535U);
      seen.fit.height = std::min(std::max(seen.fit.height, image.top() + image.height()), 65535U);
      if (!all_frames) break;
      skip_image_data(in);
      const AfterImage after = skip_to_next_image(in);
      take_loop(after.extensions);
      if (after.next != AfterImage::Next::Image) break;
    }
  } catch (const Stop&) {
    // Read as far as it could be; the merge reports the damage.
  }
  return seen;
}

}  // namespace zoetrix
