#include "merge/merge.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/input_warnings.h"
#include "base/stop.h"
#include "gif/control_blocks.h"
#include "gif/image_data.h"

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

}  // namespace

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

namespace {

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
// given before the first file; merging every image (or the frames of a
// selection), else the first one the inputs hold.
std::optional<int> loop_count(const FrameSettings& settings, const ImageExtensions& extensions,
                              const MergeOptions& options, bool own_control) {
  if (settings.loop_count_given || !own_control) {
    return settings.loop_count >= 0 ? std::optional<int>(settings.loop_count) : std::nullopt;
  }
  return options.loop_count_found ? options.loop_count_found : extensions.loop_count;
}

// The shortest delay browsers keep: they show 0 and 1 hundredth as 10.
constexpr int kShortestKeptDelay = 2;

}  // namespace

// A delay played at `speed`: scaled and rounded to whole hundredths (half
// up), within what a GIF holds; a delay changed by rounding or cut to fit is
// warned of. A delay that the speed brings below the shortest browsers keep
// is raised to it, unless the speed is exact.
int at_speed(int delay, const Speed& speed, WarningSink& warnings) {
  if (!speed.changes_delays()) return delay;
  const std::uint64_t scaled = static_cast<std::uint64_t>(delay) * speed.den;
  const std::uint64_t rounded = (2 * scaled + speed.num) / (2 * speed.num);
  const auto fact = [&](MessageKind kind, std::int64_t second, std::int64_t third) {
    Message message{kind};
    message.detail = speed.text;
    message.number = {delay, second, third};
    warnings.warn(message);
  };
  if (rounded > 65535) {
    fact(MessageKind::DelayTooLong, static_cast<std::int64_t>(rounded), 0);
    return 65535;
  }
  if (delay >= kShortestKeptDelay && rounded < kShortestKeptDelay) {
    if (speed.exact) {
      Message small{MessageKind::SmallDelay};
      small.detail = speed.text;
      small.number = {static_cast<std::int64_t>(rounded), delay};
      warnings.warn(small);
      return static_cast<int>(rounded);
    }
    fact(MessageKind::DelayRaised, static_cast<std::int64_t>(scaled * 100 / speed.num),
         static_cast<std::int64_t>(rounded));
    return kShortestKeptDelay;
  }
  if (scaled % speed.num != 0) {
    fact(MessageKind::DelayRounded, static_cast<std::int64_t>(rounded),
         static_cast<std::int64_t>(scaled * 100 / speed.num));
  }
  return static_cast<int>(rounded);
}

namespace {

// Whether `image` covers the whole screen `screen`.
bool covers(const Image& image, ScreenSize screen) {
  return image.left() == 0 && image.top() == 0 && image.width() >= screen.width &&
         image.height() >= screen.height;
}

// Where an input's image stands, and what the extension blocks before it
// said.
struct IndexedFrame {
  std::uint64_t offset = 0;  // right after its image separator
  ImageExtensions extensions;
};

// The images of an input, and a byte that starts no block after the last,
// where there is one.
struct FrameIndex {
  std::vector<IndexedFrame> frames;
  std::optional<std::uint64_t> stray_at;
};

// Every image of the input `in`, which stands after the first image's
// separator, found by the framing of its blocks as merging every image finds
// them; damage ends the search (the merge of a frame meets it again).
FrameIndex index_frames(Reader& in, const ImageExtensions& first) {
  FrameIndex index;
  ImageExtensions extensions = first;
  try {
    for (;;) {
      index.frames.push_back({in.offset(), extensions});
      read_image(in);
      skip_image_data(in);
      const AfterImage after = skip_to_next_image(in);
      if (after.next == AfterImage::Next::Stray) index.stray_at = after.stray_at;
      if (after.next != AfterImage::Next::Image) break;
      extensions = after.extensions;
    }
  } catch (const Stop&) {
    // The frames found so far are all there are.
  }
  return index;
}

// Stray bytes after the last image end the frames; what follows is left out.
void warn_of_stray_end(std::optional<std::uint64_t> stray_at, WarningSink& warnings) {
  if (!stray_at) return;
  Message message{MessageKind::StrayBytesEndFrames};
  message.number[0] = static_cast<std::int64_t>(*stray_at);
  warnings.warn(message);
}

void warn_of_stray_bytes(const BeforeFirstImage& before, WarningSink& warnings) {
  if (before.stray_bytes == 0) return;
  Message message{MessageKind::StrayBytesSkipped};
  message.number = {static_cast<std::int64_t>(before.stray_bytes),
                    static_cast<std::int64_t>(before.first_stray)};
  warnings.warn(message);
}

}  // namespace

void Merger::add_file(Reader& in, const FrameSettings& settings,
                      std::optional<std::size_t> source) {
  if (!output_.header_written) header_source_ = source;
  InputWarnings warnings(warnings_, std::string(in.name()), options_.all_frames);
  last_played_.reset();
  try {
    const std::size_t last = add_images(in, settings, warnings);
    // A frame picked next from the same file may follow the last one.
    if (source) last_played_ = Played{*source, last};
  } catch (Stop& stop) {
    warnings.name(stop.message);
    warnings.flush();
    throw;
  }
  warnings.flush();
}

Screen Merger::start_input(Reader& in, bool first_file) {
  const Screen screen = read_screen(in, first_file ? &out_ : nullptr, options_.screen);
  if (first_file) {
    output_.header_written = true;
    output_.screen = options_.screen.value_or(screen.size());
    output_.global_table = screen.global_table;
  }
  return screen;
}

std::size_t Merger::add_images(Reader& in, const FrameSettings& settings, InputWarnings& warnings) {
  const bool first_file = !output_.header_written;
  const Screen screen = start_input(in, first_file);
  const BeforeFirstImage before = skip_to_image(in);
  warn_of_stray_bytes(before, warnings);
  ImageExtensions extensions = before.extensions;
  for (std::size_t frame = 0;; ++frame) {
    warnings.set_frame(frame);
    const Image image = read_image(in);
    add_frame(in, screen, image, settings, extensions, first_file, first_file && frame == 0,
              options_.all_frames, warnings);
    const AfterImage after = skip_to_next_image(in);
    if (!options_.all_frames) {
      if (after.next == AfterImage::Next::Image) warnings.warn({MessageKind::MoreThanOneImage});
      return frame;
    }
    if (after.next == AfterImage::Next::Stray) warn_of_stray_end(after.stray_at, warnings);
    if (after.next != AfterImage::Next::Image) return frame;
    extensions = after.extensions;
  }
}

std::optional<FrameControl> Merger::add_frame(Reader& in, const Screen& screen, const Image& image,
                                              const FrameSettings& settings,
                                              const ImageExtensions& extensions, bool header_file,
                                              bool first_frame, bool own_control,
                                              InputWarnings& warnings) {
  warn_if_outside_screen(image, output_, warnings);
  std::optional<FrameControl> control = frame_control(
      settings, extensions, own_control, table_drawn_with(image, screen, output_), warnings);
  if (control) {
    const int given = control->delay;
    control->delay = at_speed(given, options_.speed, warnings);
    // The delay is the options' when the frame does not keep its own.
    const bool set_by_options = !own_control || settings.delay_given;
    if (set_by_options && given < kShortestKeptDelay) warn_if_small(control->delay, warnings);
    write_graphic_control(out_, *control);
  }
  if (first_frame) {
    if (const std::optional<int> loops = loop_count(settings, extensions, options_, own_control)) {
      write_loop_block(out_, *loops);
    }
  }
  write_image_header(out_, image, screen, header_file, output_, options_.share_palette);
  copy_image_data(in, out_, tracker_, image.width(), image.height(), warnings);
  screen_empty_ = covers(image, output_.screen) && control && control->disposal == 2;
  return control;
}

void Merger::add_frames(std::string_view gif, std::string_view name,
                        std::span<const std::size_t> frames, const FrameSettings& settings,
                        const PickedFrom& from) {
  InputWarnings warnings(warnings_, std::string(name), from.own_control);
  try {
    add_picked(gif, name, frames, settings, from, warnings);
  } catch (Stop& stop) {
    warnings.name(stop.message);
    warnings.flush();
    throw;
  }
  warnings.flush();
}

void Merger::add_picked(std::string_view gif, std::string_view name,
                        std::span<const std::size_t> frames, const FrameSettings& settings,
                        const PickedFrom& from, InputWarnings& warnings) {
  Reader in(gif, name);
  const bool first_file = !output_.header_written;
  const Screen screen = start_input(in, first_file);
  if (first_file) header_source_ = from.source;
  // The input that gave the header draws with the output's global table;
  // its tables are compared too, so that a caller who names two inputs
  // alike can never have one drawn with the other's colours.
  const bool header_file =
      header_source_ == from.source && same_table(screen.global_table, output_.global_table);
  const BeforeFirstImage before = skip_to_image(in);
  warn_of_stray_bytes(before, warnings);
  const FrameIndex found = index_frames(in, before.extensions);
  const std::vector<IndexedFrame>& index = found.frames;
  warn_of_stray_end(found.stray_at, warnings);
  for (std::size_t k = 0; k < frames.size(); ++k) {
    const std::size_t frame = frames[k];
    if (frame >= index.size()) {
      Message beyond{MessageKind::SelectionOutOfRange, std::string(name)};
      beyond.detail = std::to_string(frame);
      beyond.number[0] = static_cast<std::int64_t>(index.size());
      stop_run(std::move(beyond));
    }
    warnings.set_frame(frame);
    Reader at(gif, name);
    at.skip(static_cast<std::size_t>(index[frame].offset));  // within `gif`, in memory
    const Image image = read_image(at);
    const bool over_nothing = screen_empty_;
    const std::optional<FrameControl> control =
        add_frame(at, screen, image, settings, index[frame].extensions, header_file,
                  first_file && k == 0, from.own_control, warnings);
    warn_if_moved(image, control, frame, from, over_nothing, warnings);
    last_played_ = Played{from.source, frame};
  }
}

// A frame that does not cover the screen, or that marks a transparent
// colour, was made to be drawn over the frame before it in its input: after
// another frame, it shows parts of that one instead. A frame repeated right
// after itself, and left in place, shows what it showed; so does a whole
// unoptimised frame drawn over a cleared screen.
void Merger::warn_if_moved(const Image& image, const std::optional<FrameControl>& control,
                           std::size_t frame, const PickedFrom& from, bool over_nothing,
                           WarningSink& warnings) const {
  const bool same_input = last_played_ && last_played_->source == from.source;
  const bool follows = same_input && last_played_->frame + 1 == frame;
  const bool repeated =
      same_input && last_played_->frame == frame && (!control || control->disposal <= 1);
  if (frame == 0 || follows || repeated) return;
  // A whole unoptimised frame drawn over a cleared screen shows what it showed.
  if (options_.whole_frames && over_nothing && covers(image, output_.screen)) return;
  warn_if_drawn_over_another(image, control, frame, output_.screen, warnings);
}

void warn_if_drawn_over_another(const Image& image, const std::optional<FrameControl>& control,
                                std::size_t frame, ScreenSize screen, WarningSink& warnings) {
  const int why = (covers(image, screen) ? 0 : 1) | (control && control->transparent ? 2 : 0);
  if (why == 0) return;
  Message message{MessageKind::ReorderedFrameDepends};
  message.number = {why, static_cast<std::int64_t>(frame - 1)};
  warnings.warn(message);
}

// A delay below the shortest browsers keep, as the options set it, is told
// of once for each such delay in a row.
void Merger::warn_if_small(int delay, WarningSink& warnings) {
  if (delay < 0 || delay >= kShortestKeptDelay || small_delay_told_ == delay) return;
  small_delay_told_ = delay;
  Message message{MessageKind::SmallDelay};
  message.number[0] = delay;
  warnings.warn(message);
}

void Merger::finish() {
  out_.put(kTrailer);
}

LookAhead look_ahead(Reader& in, bool all_frames, ScreenSize so_far, bool find_loop, bool extents) {
  LookAhead seen{so_far, std::nullopt, {}, 0, std::nullopt};
  // Browsers obey the last loop block of a file.
  const auto take_loop = [&](const ImageExtensions& extensions) {
    if ((all_frames || find_loop) && extensions.loop_count) seen.loop_count = extensions.loop_count;
  };
  try {
    read_screen(in, nullptr);
    take_loop(skip_to_image(in).extensions);
    for (;;) {
      ++seen.images;
      const Image image = read_image(in);
      if (all_frames || seen.images == 1) {
        const ScreenSize reach{std::min(image.left() + image.width(), 65535U),
                               std::min(image.top() + image.height(), 65535U)};
        seen.fit.width = std::max(seen.fit.width, reach.width);
        seen.fit.height = std::max(seen.fit.height, reach.height);
        if (all_frames && extents) seen.extents.push_back(reach);
      }
      if (!all_frames && !find_loop) break;
      skip_image_data(in);
      const AfterImage after = skip_to_next_image(in);
      take_loop(after.extensions);
      if (after.next != AfterImage::Next::Image) break;
    }
  } catch (const Stop& stop) {
    if (stop.message.kind == MessageKind::CannotRead) throw;
    // Read as far as it could be; the merge reports the damage.
    seen.fault = stop.message;
  }
  if (!all_frames) seen.images = std::min<std::size_t>(seen.images, 1);
  return seen;
}

ScreenSize fit_of(ScreenSize so_far, const std::vector<ScreenSize>& extents,
                  const std::vector<std::size_t>& frames) {
  for (const std::size_t frame : frames) {
    if (frame >= extents.size()) continue;
    so_far.width = std::max(so_far.width, extents[frame].width);
    so_far.height = std::max(so_far.height, extents[frame].height);
  }
  return so_far;
}

}  // namespace zoetrix
