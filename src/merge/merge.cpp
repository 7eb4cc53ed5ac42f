#include "merge/merge.h"

#include <array>
#include <cstring>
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

// Skips what stands between the screen and the first image separator
// (extension blocks whole, any other byte on its own) and consumes the
// separator.
void skip_to_image(Reader& in) {
  for (;;) {
    const int c = in.get();
    if (c < 0) unexpected_end();
    if (c == kImageSeparator) return;
    if (c != kExtensionIntroducer) continue;  // stray byte: dropped
    // Extension: a label, then sub-blocks up to a zero length byte. It is
    // skipped whole, so a 0x2C byte inside it is not taken for a separator.
    if (in.get() < 0) unexpected_end();
    for (;;) {
      const int length = in.get();
      if (length < 0) unexpected_end();
      if (length == 0) break;
      const auto n = static_cast<std::size_t>(length);
      if (in.skip(n) != n) unexpected_end();
    }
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

}  // namespace

void Merger::add_file(Reader& in, const RunSettings& settings) {
  const bool first_file = !output_.header_written;
  const Screen screen = read_screen(in, first_file ? &out_ : nullptr);
  if (first_file) {
    output_.header_written = true;
    output_.global_table = screen.global_table;
  }
  skip_to_image(in);
  const Image image = read_image(in);
  write_control_blocks(out_, settings, table_drawn_with(image, screen, output_), first_file, log_);
  write_image_header(out_, image, screen, first_file);
  copy_image_data(in, out_, tracker_, log_);
}

void Merger::finish() {
  out_.put(kTrailer);
}

}  // namespace zoetrix
