#include "merge/rewrite.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/input_warnings.h"
#include "base/stop.h"
#include "gif/control_blocks.h"
#include "gif/gif_format.h"
#include "gif/gif_reading.h"
#include "gif/image_data.h"
#include "gif/lzw_tracker.h"
#include "merge/selection.h"

namespace zoetrix {
namespace {

// Where a graphic control block holds its fields, counted from its
// introducer, and the bits of its packed byte that options set.
constexpr std::size_t kControlPacked = 3;
constexpr std::size_t kControlDelay = 4;
constexpr std::size_t kControlIndex = 6;
constexpr unsigned kDisposalBits = 0x1C;
constexpr unsigned kTransparentFlag = 0x01;

[[noreturn]] void cut_short() {
  stop_run(MessageKind::UnexpectedEnd);
}

// The start of an extension block as it stands (introducer, label and its
// first two sub-blocks, or fewer when it ends sooner) and what they say.
struct ExtensionStart {
  std::string bytes;
  Extension fields;
  bool whole = false;  // its terminator was among them
};

// Reads the start of an extension block whose introducer has been read.
ExtensionStart read_extension_start(Reader& in) {
  ExtensionStart start;
  start.fields.label = in.get();
  if (start.fields.label < 0) cut_short();
  start.bytes = {static_cast<char>(kExtensionIntroducer), static_cast<char>(start.fields.label)};
  for (int block = 0; block < 2; ++block) {
    const int length = in.get();
    if (length < 0) cut_short();
    start.bytes.push_back(static_cast<char>(length));
    if (length == 0) {
      start.whole = true;
      return start;
    }
    const auto n = static_cast<std::size_t>(length);
    const std::span<std::uint8_t> kept = block == 0 ? std::span<std::uint8_t>(start.fields.first)
                                                    : std::span<std::uint8_t>(start.fields.second);
    (block == 0 ? start.fields.first_length : start.fields.second_length) = n;
    for (std::size_t i = 0; i < n; ++i) {
      const int c = in.get();
      if (c < 0) cut_short();
      if (i < kept.size()) kept[i] = static_cast<std::uint8_t>(c);
      start.bytes.push_back(static_cast<char>(c));
    }
  }
  return start;
}

// Passes the rest of an extension's sub-blocks, through its terminator, on
// to `out` as they are, or past them when `out` is null.
void pass_sub_blocks(Reader& in, Writer* out) {
  for (;;) {
    const int length = in.get();
    if (length < 0) cut_short();
    if (out != nullptr) out->put(length);
    if (length == 0) return;
    for (auto n = static_cast<std::size_t>(length); n > 0;) {
      if (!in.fill()) cut_short();
      const std::size_t run = std::min(n, in.buffered());
      if (out != nullptr) out->write(in.peek(), run);
      in.advance(run);
      n -= run;
    }
  }
}

// Writes the fields of `control` into the graphic control block that
// begins at `at` in `bytes`, keeping its other bits, and its transparent
// index when it marks none.
void set_fields(std::string& bytes, std::size_t at, const FrameControl& control) {
  const auto packed = static_cast<unsigned>(static_cast<std::uint8_t>(bytes[at + kControlPacked]));
  const auto disposal = static_cast<unsigned>(control.disposal) << 2;
  bytes[at + kControlPacked] = static_cast<char>((packed & ~(kDisposalBits | kTransparentFlag)) |
                                                 disposal | (control.transparent ? 1U : 0U));
  bytes[at + kControlDelay] = static_cast<char>(control.delay & 0xFF);
  bytes[at + kControlDelay + 1] = static_cast<char>(control.delay >> 8);
  if (control.transparent) bytes[at + kControlIndex] = static_cast<char>(*control.transparent);
}

// The separator, the image descriptor and the colour table as they stand;
// with `share`, a colour table equal to the global one `global` is left out.
void write_image_start(Writer& out, const Image& image, const ColourTable& global, bool share) {
  std::array<std::uint8_t, 9> descriptor = image.descriptor;
  const ColourTable& own = image.local_table;
  const bool left_out = share && own.entries > 0 && own.entries == global.entries &&
                        std::memcmp(own.rgb.data(), global.rgb.data(), own.bytes()) == 0;
  if (left_out) descriptor[8] &= static_cast<std::uint8_t>(~(kColourTableFlag | kSizeFieldMask));
  out.put(kImageSeparator);
  out.write(descriptor.data(), descriptor.size());
  if (!left_out) out.write(own.rgb.data(), own.bytes());
}

// For frames played a second time: what was wrong with them was said the
// first time.
class SaidBefore final : public WarningSink {
 public:
  void warn(const Message&) override {}
};

class Rewriter {
 public:
  Rewriter(Writer& out, const FrameSettings& settings, const MergeOptions& options,
           InputWarnings& warnings, bool keep_frames)
      : out_(out),
        settings_(settings),
        options_(options),
        warnings_(warnings),
        keep_frames_(keep_frames) {}

  // Walks the GIF `in` block by block from its header through its frames;
  // the trailer is the caller's.
  void rewrite(Reader& in);

  // Plays the frames of `gif` (the input rewrite walked, held whole) again
  // backward, as a bounce does.
  void play_back(std::string_view gif, std::string_view name);

 private:
  void extension(Reader& in);
  void control_block(ExtensionStart& start, const std::optional<FrameControl>& own);
  void frame(Reader& in);
  void release(std::optional<std::uint8_t> transparent);
  FrameControl with_options(FrameControl control);

  bool sets_transparency() const { return settings_.transparent_colour >= 0; }
  bool replaces_loops() const { return settings_.loop_count_given && settings_.loop_count >= 0; }
  Writer& sink() { return holding_ ? held_writer_ : out_; }

  // A frame as it was written: where its image stands in the input (right
  // after its separator), and the control block it got.
  struct WrittenFrame {
    std::uint64_t offset = 0;
    std::optional<FrameControl> control;
  };
  // A control block among the held ones: where it begins, and its fields.
  struct HeldControl {
    std::size_t at = 0;
    FrameControl control;
  };

  Writer& out_;
  const FrameSettings& settings_;
  const MergeOptions& options_;
  InputWarnings& warnings_;
  bool keep_frames_;
  Screen screen_;
  OutputState output_;
  LzwTracker tracker_;
  std::size_t next_frame_ = 0;
  bool loop_written_ = false;
  // The control of the next image, as written: the last control block
  // before it, unless that was one no decoder can read.
  std::optional<FrameControl> control_;
  // With a transparent colour asked for: the blocks from the next image's
  // first control block on, held until its colour table is known.
  bool holding_ = false;
  std::string held_;
  Writer held_writer_{&held_};
  std::vector<HeldControl> held_controls_;
  std::vector<WrittenFrame> frames_;  // with keep_frames
};

void Rewriter::rewrite(Reader& in) {
  screen_ = read_screen(in, &out_, options_.screen);
  output_.header_written = true;
  output_.screen = options_.screen.value_or(screen_.size());
  output_.global_table = screen_.global_table;
  std::uint64_t stray = 0;
  std::uint64_t first_stray = 0;
  for (int c; (c = in.get()) != kImageSeparator;) {
    if (c < 0) cut_short();
    if (c == kTrailer && !in.fill()) stop_run(MessageKind::HoldsNoImage);
    if (c == kExtensionIntroducer) {
      extension(in);
    } else if (stray++ == 0) {
      first_stray = in.offset() - 1;
    }
  }
  if (stray > 0) {
    Message message{MessageKind::StrayBytesSkipped};
    message.number = {static_cast<std::int64_t>(stray), static_cast<std::int64_t>(first_stray)};
    warnings_.warn(message);
  }
  for (;;) {
    frame(in);
    int c;
    while ((c = in.get()) == kExtensionIntroducer)
      extension(in);
    if (c == kImageSeparator) continue;
    if (c >= 0 && c != kTrailer) {
      Message message{MessageKind::StrayBytesEndFrames};
      message.number[0] = static_cast<std::int64_t>(in.offset() - 1);
      warnings_.warn(message);
    }
    break;
  }
  release(std::nullopt);
}

// An extension block: the file's loop block replaced when a loop count is
// given, a control block with the options' fields, any other as it is.
void Rewriter::extension(Reader& in) {
  ExtensionStart start = read_extension_start(in);
  ImageExtensions said;
  note_extension(start.fields, said);
  if (said.loop_count && replaces_loops()) {
    if (!loop_written_) write_loop_block(sink(), settings_.loop_count);
    loop_written_ = true;
    if (!start.whole) pass_sub_blocks(in, nullptr);
    return;
  }
  if (start.fields.label == kGraphicControlLabel) control_block(start, said.control);
  Writer& to = sink();
  to.write(start.bytes);
  if (!start.whole) pass_sub_blocks(in, &to);
}

// A control block gets the fields options set, and every delay goes to the
// speed. A transparent colour is matched in the table the image after it is
// drawn with: from here to that image, blocks are held.
void Rewriter::control_block(ExtensionStart& start, const std::optional<FrameControl>& own) {
  control_.reset();
  if (!own) return;
  warnings_.set_frame(next_frame_);
  const FrameControl control = with_options(*own);
  warnings_.set_frame(std::nullopt);
  set_fields(start.bytes, 0, control);
  control_ = control;
  if (!sets_transparency()) return;
  holding_ = true;
  held_writer_.flush();
  held_controls_.push_back({held_.size(), control});
}

FrameControl Rewriter::with_options(FrameControl control) {
  if (settings_.delay_given) control.delay = settings_.delay;
  if (settings_.disposal_given) control.disposal = settings_.disposal;
  control.delay = at_speed(control.delay, options_.speed, warnings_);
  return control;
}

// Writes the held blocks, their control blocks marking `transparent` when
// it is given.
void Rewriter::release(std::optional<std::uint8_t> transparent) {
  if (!holding_) return;
  held_writer_.flush();
  for (HeldControl& held : held_controls_) {
    if (transparent) held.control.transparent = transparent;
    set_fields(held_, held.at, held.control);
  }
  out_.write(held_);
  held_.clear();
  held_controls_.clear();
  holding_ = false;
}

// An image: a control block of its own when it has none and an option sets
// a field (as a merge adds one), the loop count given in front of the first
// when the file had no loop block, then its descriptor, colour table and
// data.
void Rewriter::frame(Reader& in) {
  warnings_.set_frame(next_frame_);
  const std::uint64_t offset = in.offset();
  const Image image = read_image(in);
  warn_if_outside_screen(image, output_, warnings_);
  std::optional<std::uint8_t> transparent;
  if (sets_transparency()) {
    const ColourTable& drawn_with =
        image.local_table.entries > 0 ? image.local_table : screen_.global_table;
    transparent = static_cast<std::uint8_t>(
        match_transparent(settings_.transparent_colour, drawn_with, warnings_));
  }
  release(transparent);
  std::optional<FrameControl> control = control_;
  if (control && transparent) control->transparent = transparent;
  if (!control && (settings_.delay_given || settings_.disposal_given || transparent)) {
    control = with_options(FrameControl{});
    control->transparent = transparent;
    write_graphic_control(out_, *control);
  }
  if (replaces_loops() && !loop_written_) write_loop_block(out_, settings_.loop_count);
  loop_written_ = true;
  write_image_start(out_, image, screen_.global_table, options_.share_palette);
  copy_image_data(in, out_, tracker_, image.width(), image.height(), warnings_);
  if (keep_frames_) frames_.push_back({offset, control});
  control_.reset();
  ++next_frame_;
  warnings_.set_frame(std::nullopt);
}

void Rewriter::play_back(std::string_view gif, std::string_view name) {
  std::vector<std::size_t> forward(frames_.size());
  std::iota(forward.begin(), forward.end(), std::size_t{0});
  SaidBefore said_before;
  for (const Pick& pick : played_back({{0, forward}})) {
    for (const std::size_t k : pick.frames) {
      warnings_.set_frame(k);
      Reader at(gif, name);
      at.skip(static_cast<std::size_t>(frames_[k].offset));  // within `gif`, in memory
      const Image image = read_image(at);
      const std::optional<FrameControl>& control = frames_[k].control;
      if (control) write_graphic_control(out_, *control);
      write_image_start(out_, image, screen_.global_table, options_.share_palette);
      copy_image_data(at, out_, tracker_, image.width(), image.height(), said_before);
      warn_if_drawn_over_another(image, control, k, output_.screen, warnings_);
    }
  }
}

// Runs `work`, naming what stops it with the input, and passes the input's
// warnings on.
template <typename Work>
void naming_stops(InputWarnings& warnings, Work work) {
  try {
    work();
  } catch (Stop& stop) {
    warnings.name(stop.message);
    warnings.flush();
    throw;
  }
  warnings.flush();
}

}  // namespace

void rewrite_gif(Reader& in, Writer& out, const FrameSettings& settings,
                 const MergeOptions& options, WarningSink& warnings) {
  InputWarnings input(warnings, std::string(in.name()), true);
  Rewriter rewriter(out, settings, options, input, false);
  naming_stops(input, [&] { rewriter.rewrite(in); });
  out.put(kTrailer);
}

void rewrite_bouncing(std::string_view gif, std::string_view name, Writer& out,
                      const FrameSettings& settings, const MergeOptions& options,
                      WarningSink& warnings) {
  Reader in(gif, name);
  InputWarnings input(warnings, std::string(name), true);
  Rewriter rewriter(out, settings, options, input, true);
  naming_stops(input, [&] {
    rewriter.rewrite(in);
    rewriter.play_back(gif, name);
  });
  out.put(kTrailer);
}

}  // namespace zoetrix
