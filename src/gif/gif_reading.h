// Reading what an input GIF says about itself: its screen, the extension
// blocks before an image, and the image's descriptor and colour table.
// Image data is the copier's.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "gif/gif_format.h"
#include "io/reader.h"
#include "io/writer.h"

namespace zoetrix {

// A 16-bit field of a descriptor, low byte first.
inline unsigned read_short(const std::uint8_t* p) {
  return p[0] | static_cast<unsigned>(p[1]) << 8;
}

struct ScreenSize {
  unsigned width = 0;
  unsigned height = 0;
};

// An input's logical screen.
struct Screen {
  std::array<char, 3> version{};             // after "GIF": "87a", "89a", ...
  std::array<std::uint8_t, 7> descriptor{};  // width, height, packed byte, background, aspect
  std::uint8_t size_field = 0;               // of the global colour table, present or not
  ColourTable global_table;                  // no entries when there is none

  ScreenSize size() const { return {read_short(&descriptor[0]), read_short(&descriptor[2])}; }
};

// What a graphic control block says of the image after it.
struct FrameControl {
  int disposal = 0;
  int delay = 0;
  std::optional<std::uint8_t> transparent;  // the index marked transparent
};

// What the extension blocks before an image said.
struct ImageExtensions {
  std::optional<FrameControl> control;  // the last graphic control block
  std::optional<int> loop_count;        // from a looping application block
};

// What stands between an input's screen and its first image.
struct BeforeFirstImage {
  ImageExtensions extensions;
  // Bytes that started no block and were passed over, and the offset of the
  // first of them.
  std::uint64_t stray_bytes = 0;
  std::uint64_t first_stray = 0;
};

// What follows an image's data.
struct AfterImage {
  enum class Next { Image, Trailer, End, Stray };
  Next next = Next::End;
  ImageExtensions extensions;  // before the next image
  std::uint64_t stray_at = 0;  // with Stray: the offset of the byte
};

// An image's descriptor and colour table.
struct Image {
  std::array<std::uint8_t, 9> descriptor{};  // left, top, width, height, packed byte
  ColourTable local_table;                   // no entries when there is none

  unsigned left() const { return read_short(&descriptor[0]); }
  unsigned top() const { return read_short(&descriptor[2]); }
  unsigned width() const { return read_short(&descriptor[4]); }
  unsigned height() const { return read_short(&descriptor[6]); }
};

// The start of an extension block: its label and the first bytes of its
// first two sub-blocks, with their lengths.
struct Extension {
  int label = 0;
  std::array<std::uint8_t, 11> first{};
  std::size_t first_length = 0;
  std::array<std::uint8_t, 3> second{};
  std::size_t second_length = 0;
};

// Reads an extension's label and sub-blocks through its zero length byte,
// keeping what it needs of the first two, and when `body` is given, the
// first `keep` bytes of its sub-blocks' data there. Nothing at the input's
// end.
std::optional<Extension> read_extension(Reader& in, std::string* body = nullptr,
                                        std::size_t keep = 0);

// Takes in what an extension says of the image after it.
void note_extension(const Extension& e, ImageExtensions& before);

// Reads the signature, logical screen descriptor and global colour table.
// When `header` is given, they become the output's header (made a GIF89a,
// with the screen's size replaced by `size` when that is given): each block
// goes to `header` as soon as it has been read whole, so a file cut short
// leaves the blocks it had, and none invented.
Screen read_screen(Reader& in, Writer* header, std::optional<ScreenSize> size = std::nullopt);

// Skips what stands between the screen and the first image separator
// (extension blocks whole, any other byte on its own) and consumes the
// separator; the input's end on the way ends the run.
BeforeFirstImage skip_to_image(Reader& in);

// After an image's data: passes extension blocks up to the next image
// separator and consumes it, or up to what ends the images: the trailer, the
// input's end, or a byte that starts no block.
AfterImage skip_to_next_image(Reader& in);

Image read_image(Reader& in);

// Skips an image's data by its sub-block framing, without following its
// codes: the minimum code size byte and sub-blocks through a zero length.
void skip_image_data(Reader& in);

}  // namespace zoetrix
