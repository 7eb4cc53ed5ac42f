// Test fixtures: a small LZW encoder whose clear policy can be chosen, and a
// GIF file builder, so that tests make exactly the streams they need.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fixture {

using Bytes = std::string;

// Writes codes of any width in GIF bit order (low bits first).
class CodeWriter {
 public:
  void put(std::uint32_t code, std::uint32_t width);
  // The packed bytes; a last partial byte is padded with zero bits.
  Bytes bytes() const;

 private:
  Bytes out_;
  std::uint32_t acc_ = 0;
  std::uint32_t n_ = 0;
};

// One code as an encoder wrote it.
struct Code {
  std::uint32_t code;
  std::uint32_t width;
};

struct LzwOptions {
  int min_code_size = 8;
  // The encoder clears when the entry it would define next reaches this
  // index (4096 for a full 12-bit table, the usual policy).
  int table_limit = 4096;
  // Clear as soon as the last entry is defined, before sending another code,
  // instead of after the next code.
  bool eager_clear = false;
  // With a full table, keep sending 12-bit codes without defining entries
  // (a deferred clear); `deferred_codes` codes later send the clear, or
  // never if it is negative.
  bool deferred = false;
  int deferred_codes = -1;
  bool initial_clear = true;
  bool end_code = true;
};

struct Encoded {
  Bytes data;               // packed codes, not yet split into sub-blocks
  std::vector<Code> codes;  // every code written, with its width
};

// LZW-encodes `pixels` (each below 2^min_code_size) as a GIF encoder does.
Encoded lzw_encode(const std::vector<std::uint8_t>& pixels, const LzwOptions& options);

// Splits `data` into sub-blocks of at most `block_size` bytes, and closes
// them with a zero length byte unless `terminator` is false.
Bytes sub_blocks(const Bytes& data, std::size_t block_size = 255, bool terminator = true);

struct Rgb {
  std::uint8_t r, g, b;
};

// A colour table of 2^(size_field + 1) entries; missing entries are black.
std::vector<Rgb> palette(std::vector<Rgb> colours, int size_field);

struct ImageSpec {
  std::uint16_t left = 0, top = 0, width = 1, height = 1;
  bool interlaced = false;
  std::optional<std::vector<Rgb>> local_table;  // size must be a power of 2
  std::vector<std::uint8_t> pixels;             // row by row (interlaced order is made here)
  LzwOptions lzw;
  std::size_t block_size = 255;
};

struct GifSpec {
  Bytes version = "89a";
  std::uint16_t width = 1, height = 1;
  std::optional<std::vector<Rgb>> global_table;  // size must be a power of 2
  std::uint8_t background = 0;
  std::uint8_t aspect = 0;
  Bytes before_image;  // raw bytes between the colour table and the first image
  std::vector<ImageSpec> images;
  Bytes after_images = ";";
};

Bytes make_gif(const GifSpec& desc);

// The packed byte of a descriptor for a colour table of `entries` entries.
std::uint8_t size_field(std::size_t entries);

// A comment extension holding `text`.
Bytes comment(const Bytes& text);
// A graphic control extension.
Bytes graphic_control(int fields, int delay, int index);

// A small picture: a gradient with a moving disc, `colours` colours.
std::vector<std::uint8_t> picture(int width, int height, int colours, int phase);

}  // namespace fixture
