#include "merge/merge.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "base/format.h"
#include "base/stop.h"
#include "merge/control_blocks.h"
#include "merge/image_data.h"

namespace zoetrix {
namespace {

// What an input's header says about it.
struct Screen {
  std::array<std::uint8_t, 7> descriptor{};  // width, height, packed byte, background, aspect
  std::uint8_t size_field = 0;               // of the global colour table, present or not
  ColourTable global_table;                  // no entries when there is none
};

// The transparent index an input marks for its first image, if any.
using TransparentIndex = std::optional<std::uint8_t>;

// What an input says about its first image.
struct Image {
  std::array<std::uint8_t, 9> descriptor{};  // left, top, width, height, packed byte
  ColourTable local_table;                   // no entries when there is none
};

[[noreturn]] void unexpected_end() {
  stop_run("GIF_Read_Header: Unexpected End of File\n");
}

// Reads up to `n` bytes into `dst`; returns how many there were.
std::size_t read_bytes(Reader& in, std::uint8_t* dst, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const int c = in.get();
    if (c < 0) return i;
    dst[i] = static_cast<std::uint8_t>(c);
  }
  return n;
}

void read_exact(Reader& in, std::uint8_t* dst, std::size_t n) {
  if (read_bytes(in, dst, n) != n) unexpected_end();
}

// Reads a colour table if the packed byte announces one.
ColourTable read_colour_table(Reader& in, std::uint8_t packed) {
  ColourTable table;
  if (packed & kColourTableFlag) {
    table.entries = colour_table_entries(packed);
    read_exact(in, table.rgb.data(), table.bytes());
  }
  return table;
}

// Reads the signature, logical screen descriptor and global colour table.
// The first file's become the output's header (made a GIF89a): each block
// goes to `header` as soon as it has been read whole, so a file cut short
// leaves the blocks it had, and none invented.
Screen read_screen(Reader& in, Writer* header) {
  std::uint8_t signature[6];
  const std::size_t got = read_bytes(in, signature, sizeof signature);
  // Only "GIF" is tested: the version digits vary and do not matter here.
  if (std::memcmp(signature, "GIF", got < 3 ? got : 3) != 0) {
    const std::string name(in.name());
    stop_run(format("%s is not a GIF file\n", name.c_str()));
  }
  if (got != sizeof signature) unexpected_end();
  if (header != nullptr) header->write("GIF89a");
  Screen screen;
  read_exact(in, screen.descriptor.data(), screen.descriptor.size());
  if (header != nullptr) header->write(screen.descriptor.data(), screen.descriptor.size());
  const std::uint8_t packed = screen.descriptor[4];
  screen.size_field = packed & kSizeFieldMask;
  screen.global_table = read_colour_table(in, packed);
  if (header != nullptr) header->write(screen.global_table.rgb.data(), screen.global_table.bytes());
  return screen;
}

// The first bytes of an extension's first sub-block, and that sub-block's
// length.
struct ExtensionStart {
  std::array<std::uint8_t, 4> bytes{};
  std::size_t length = 0;
};

// Skips an extension's sub-blocks through its zero length byte.
ExtensionStart skip_sub_blocks(Reader& in) {
  ExtensionStart start;
  for (bool first = true;; first = false) {
    const int length = in.get();
    if (length < 0) unexpected_end();
    if (length == 0) return start;
    auto n = static_cast<std::size_t>(length);
    if (first) {
      start.length = n;
      const std::size_t kept = std::min(n, start.bytes.size());
      read_exact(in, start.bytes.data(), kept);
      n -= kept;
    }
    if (in.skip(n) != n) unexpected_end();
  }
}

// The transparent index a graphic control block marks, if it marks one.
TransparentIndex transparency_of(const ExtensionStart& control) {
  if (control.length < 4 || !(control.bytes[0] & 1)) return std::nullopt;
  return control.bytes[3];
}

// Skips what stands between the screen and the first image separator
// (extension blocks whole, any other byte on its own) and consumes the
// separator. Returns the transparent index of the last graphic control block
// on the way, if it marks one.
TransparentIndex skip_to_image(Reader& in) {
  TransparentIndex transparent;
  for (;;) {
    const int c = in.get();
    if (c < 0) unexpected_end();
    if (c == kImageSeparator) return transparent;
    if (c != kExtensionIntroducer) continue;  // stray byte: dropped
    // Skipped whole, so a 0x2C byte inside it is not taken for a separator.
    const int label = in.get();
    if (label < 0) unexpected_end();
    const ExtensionStart start = skip_sub_blocks(in);
    if (label == kGraphicControlLabel) transparent = transparency_of(start);
  }
}

Image read_image(Reader& in) {
  Image image;
  read_exact(in, image.descriptor.data(), image.descriptor.size());
  image.local_table = read_colour_table(in, image.descriptor[8]);
  return image;
}

// Writes the separator, the image descriptor and the colour table the frame
// keeps. A later file's global colours become its image's local table, so
// that each frame keeps its own colours; a file without a global table has
// nothing to carry, and its image is drawn with the output's global table.
void write_image_header(Writer& out, const Image& image, const Screen& screen, bool first_file) {
  const bool has_local = image.local_table.entries > 0;
  const bool carry = !first_file && screen.global_table.entries > 0;
  std::array<std::uint8_t, 9> descriptor = image.descriptor;
  std::uint8_t& packed = descriptor[8];
  if (carry) packed |= kColourTableFlag;
  if (!has_local)
    packed = static_cast<std::uint8_t>((packed & ~kSizeFieldMask) | screen.size_field);
  // Left, top, width and height pass unchanged: a later file's image keeps
  // its own offsets on the first file's logical screen.
  out.put(kImageSeparator);
  out.write(descriptor.data(), descriptor.size());
  if (has_local) {
    out.write(image.local_table.rgb.data(), image.local_table.bytes());
  } else if (carry) {
    out.write(screen.global_table.rgb.data(), screen.global_table.bytes());
  }
}

// The colour table a frame is drawn with: its own, else its file's global
// table, else the output's.
const ColourTable& table_drawn_with(const Image& image, const Screen& screen,
                                    const OutputState& output) {
  if (image.local_table.entries > 0) return image.local_table;
  if (screen.global_table.entries > 0) return screen.global_table;
  return output.global_table;
}

unsigned read_short(const std::uint8_t* p) {
  return p[0] | static_cast<unsigned>(p[1]) << 8;
}

// A frame that reaches outside the logical screen is cut off by viewers.
void warn_if_outside_screen(const Image& image, const OutputState& output, std::string_view name,
                            Writer& log) {
  const unsigned left = read_short(&image.descriptor[0]);
  const unsigned top = read_short(&image.descriptor[2]);
  const unsigned width = read_short(&image.descriptor[4]);
  const unsigned height = read_short(&image.descriptor[6]);
  if (left + width <= output.screen_width && top + height <= output.screen_height) return;
  log.say(
      format("Frame of %.*s is %ux%u at %u,%u and reaches outside the %ux%u screen; "
             "viewers cut it off\n",
             static_cast<int>(name.size()), name.data(), width, height, left, top,
             output.screen_width, output.screen_height));
}

// After the first image's data: looks on through extension blocks for a
// second image, which is not merged.
void warn_of_more_images(Reader& in, Writer& log) {
  for (;;) {
    const int c = in.get();
    if (c == kImageSeparator) {
      const std::string name(in.name());
      log.say(
          format("%s holds more than one image; only its first image is merged\n", name.c_str()));
    }
    if (c != kExtensionIntroducer || in.get() < 0) return;
    for (int length; (length = in.get()) > 0;) {
      const auto n = static_cast<std::size_t>(length);
      if (in.skip(n) != n) return;
    }
  }
}

}  // namespace

void Merger::add_file(Reader& in, const RunSettings& settings) {
  const bool first_file = !output_.header_written;
  const Screen screen = read_screen(in, first_file ? &out_ : nullptr);
  if (first_file) {
    output_.header_written = true;
    output_.screen_width = read_short(screen.descriptor.data());
    output_.screen_height = read_short(screen.descriptor.data() + 2);
    output_.global_table = screen.global_table;
  }
  const TransparentIndex transparent = skip_to_image(in);
  const Image image = read_image(in);
  warn_if_outside_screen(image, output_, in.name(), log_);
  write_control_blocks(out_, settings, table_drawn_with(image, screen, output_), transparent,
                       first_file, log_);
  write_image_header(out_, image, screen, first_file);
  copy_image_data(in, out_, tracker_, log_);
  warn_of_more_images(in, log_);
}

void Merger::finish() {
  out_.put(kTrailer);
}

}  // namespace zoetrix
