/*
 * Reads the parts of a GIF stream in their order. read_screen takes the signature, logical screen
 * descriptor and global table, and can copy them to a header writer with a new size. skip_to_image
 * and skip_to_next_image walk the extensions between images, folding graphic control and looping
 * blocks into ImageExtensions through note_extension. read_image reads a descriptor and its local
 * table, and skip_image_data passes over the compressed data. Where the format needs more bytes,
 * running out stops the run; the scan after an image reports the end instead.
 */
#include "gif/gif_reading.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "base/stop.h"

namespace zoetrix {
namespace {

constexpr std::uint8_t kApplicationLabel = 0xFF;

[[noreturn]] void unexpected_end() {
  stop_run(MessageKind::UnexpectedEnd);
}

// Reads up to `n` bytes into `dst`; returns how many there were.
std::size_t read_bytes(Reader& in, std::uint8_t* dst, std::size_t n) {
  return in.take(dst, n);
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

// Reads `n` bytes of a sub-block: the first into `kept` (up to its size),
// what `body` still has room for into it, the rest skipped. False when the
// input ends first.
bool read_sub_block(Reader& in, std::size_t n, std::span<std::uint8_t> kept, std::string* body,
                    std::size_t keep) {
  std::size_t i = 0;
  // Bytes are read one at a time only while kept or body still wants them, and the rest is skipped
  // in one call: for n = 20, a kept of 4 and a full body, 4 are read and 16 skipped.
  for (; i < n && (i < kept.size() || (body != nullptr && body->size() < keep)); ++i) {
    const int c = in.get();
    if (c < 0) return false;
    if (i < kept.size()) kept[i] = static_cast<std::uint8_t>(c);
    if (body != nullptr && body->size() < keep) body->push_back(static_cast<char>(c));
  }
  // True only when all n − i remaining bytes were skipped.
  return in.skip(n - i) == n - i;
}

}  // namespace

std::optional<Extension> read_extension(Reader& in, std::string* body, std::size_t keep) {
  Extension e;
  e.label = in.get();
  if (e.label < 0) return std::nullopt;
  for (int block = 0;; ++block) {
    const int length = in.get();
    // Any end of input inside the extension gives nullopt, and the caller decides whether that
    // stops the run.
    if (length < 0) return std::nullopt;
    if (length == 0) return e;
    const auto n = static_cast<std::size_t>(length);
    std::span<std::uint8_t> kept;
    // Only the first two sub-blocks are kept, cut to the arrays' sizes, but their full lengths are
    // recorded so note_extension can check them.
    if (block == 0) {
      e.first_length = n;
      kept = std::span(e.first).first(std::min(n, e.first.size()));
    } else if (block == 1) {
      e.second_length = n;
      kept = std::span(e.second).first(std::min(n, e.second.size()));
    }
    if (!read_sub_block(in, n, kept, body, keep)) return std::nullopt;
  }
}

void note_extension(const Extension& e, ImageExtensions& before) {
  // A control block shorter than 4 bytes clears an earlier control rather than keeping it.
  if (e.label == kGraphicControlLabel && e.first_length >= 4) {
    FrameControl control;
    // The disposal is bits 2 to 4 of the packed byte and the delay the next two bytes; the fourth
    // byte is the transparent index only when bit 0 is set.
    control.disposal = (e.first[0] >> 2) & 7;
    control.delay = static_cast<int>(read_short(&e.first[1]));
    if (e.first[0] & 1) control.transparent = e.first[3];
    before.control = control;
  } else if (e.label == kGraphicControlLabel) {
    before.control.reset();
  }
  const std::string_view id(reinterpret_cast<const char*>(e.first.data()), e.first.size());
  const bool looping = id == "NETSCAPE2.0" || id == "ANIMEXTS1.0";
  // The identifier must be one of the two looping ids, with a first sub-block of exactly 11 bytes
  // and a second sub-block starting with 1; the loop count is the little-endian short after that.
  if (e.label == kApplicationLabel && e.first_length == 11 && looping && e.second_length >= 3 &&
      e.second[0] == 1) {
    before.loop_count = static_cast<int>(read_short(&e.second[1]));
  }
}

Screen read_screen(Reader& in, Writer* header, std::optional<ScreenSize> size) {
  std::uint8_t signature[6];
  const std::size_t got = read_bytes(in, signature, sizeof signature);
  // Nothing read at all is an empty input, reported apart from a cut-short signature.
  if (got == 0) stop_run(MessageKind::EmptyInput);
  // Only "GIF" is tested: the version digits vary and do not matter here.
  if (std::memcmp(signature, "GIF", got < 3 ? got : 3) != 0) stop_run(MessageKind::NotAGif);
  // The prefix is tested before the length, so a 2-byte input "GX" is not a GIF, while "GI" alone
  // is an unexpected end.
  if (got != sizeof signature) unexpected_end();
  if (header != nullptr) header->write("GIF89a");
  Screen screen;
  std::copy(signature + 3, signature + 6, screen.version.begin());
  read_exact(in, screen.descriptor.data(), screen.descriptor.size());
  if (header != nullptr) {
    std::array<std::uint8_t, 7> written = screen.descriptor;
    // A given size replaces the width and height, little-endian, while the packed, background and
    // aspect bytes stay as read.
    if (size) {
      written = {static_cast<std::uint8_t>(size->width),
                 static_cast<std::uint8_t>(size->width >> 8),
                 static_cast<std::uint8_t>(size->height),
                 static_cast<std::uint8_t>(size->height >> 8),
                 written[4],
                 written[5],
                 written[6]};
    }
    header->write(written.data(), written.size());
  }
  const std::uint8_t packed = screen.descriptor[4];
  screen.size_field = packed & kSizeFieldMask;
  screen.global_table = read_colour_table(in, packed);
  if (header != nullptr) header->write(screen.global_table.rgb.data(), screen.global_table.bytes());
  return screen;
}

BeforeFirstImage skip_to_image(Reader& in) {
  BeforeFirstImage before;
  for (;;) {
    const int c = in.get();
    if (c < 0) unexpected_end();
    if (c == kImageSeparator) return before;
    // A trailer byte ends the search only when no input follows it; otherwise it is counted as a
    // stray byte.
    if (c == kTrailer && !in.fill()) stop_run(MessageKind::HoldsNoImage);
    if (c != kExtensionIntroducer) {
      // offset() is already past the byte, hence the − 1.
      if (before.stray_bytes++ == 0) before.first_stray = in.offset() - 1;
      continue;
    }
    // Read whole, so a 0x2C byte inside it is not taken for a separator.
    const std::optional<Extension> e = read_extension(in);
    if (!e) unexpected_end();
    note_extension(*e, before.extensions);
  }
}

AfterImage skip_to_next_image(Reader& in) {
  AfterImage after;
  for (;;) {
    const int c = in.get();
    if (c == kImageSeparator) {
      after.next = AfterImage::Next::Image;
      return after;
    }
    if (c != kExtensionIntroducer) {
      after.next = c < 0           ? AfterImage::Next::End
                   : c == kTrailer ? AfterImage::Next::Trailer
                                   : AfterImage::Next::Stray;
      after.stray_at = in.offset() - 1;
      return after;
    }
    const std::optional<Extension> e = read_extension(in);
    // A cut-short extension after an image returns what was gathered rather than stopping the run.
    if (!e) return after;
    note_extension(*e, after.extensions);
  }
}

Image read_image(Reader& in) {
  Image image;
  read_exact(in, image.descriptor.data(), image.descriptor.size());
  // The packed byte at index 8 of the descriptor announces the local table.
  image.local_table = read_colour_table(in, image.descriptor[8]);
  return image;
}

void skip_image_data(Reader& in) {
  // The first byte is the minimum code size; sub-blocks follow until a zero length.
  if (in.get() < 0) unexpected_end();
  for (int length; (length = in.get()) != 0;) {
    if (length < 0) unexpected_end();
    const auto n = static_cast<std::size_t>(length);
    if (in.skip(n) != n) unexpected_end();
  }
}

}  // namespace zoetrix
