// Inspecting a GIF without decoding it: what its blocks say, and whether
// its image data is whole, found by following the LZW codes with the
// tracker the merge uses.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/message.h"
#include "gif/gif_reading.h"
#include "io/reader.h"

namespace zoetrix {

// An extension block other than a graphic control block.
struct ExtensionInfo {
  std::uint64_t offset = 0;  // of its introducer
  std::uint64_t bytes = 0;   // from its introducer through its terminator
  int label = 0;
  // An application block's identifier and authentication code (its first
  // sub-block's 11 bytes); a comment's text (its first kKeptText bytes).
  std::string text;
  std::size_t before_frame = 0;  // the frame it stands before; the count of frames after the last
};

// How following an image's codes ended.
enum class DataEnd {
  EndCode,     // the end code (or a code above the table, taken for it)
  Terminator,  // a zero length byte before the end code
  EndOfInput,  // the input ended inside the data
  Corrupt,     // a code chain that runs in a circle: nothing after it can be followed
  NotRead,     // a minimum code size above 12: the data was passed over by its framing
};

struct FrameInfo {
  std::uint64_t offset = 0;                  // of its image separator
  std::array<std::uint8_t, 9> descriptor{};  // left, top, width, height, packed byte
  int local_table = 0;                       // its local colour table's entries, or 0
  std::optional<FrameControl> control;       // its graphic control block, if it has one
  // The transparent index's colour in the table the frame is drawn with,
  // when that table has the entry.
  std::optional<std::array<std::uint8_t, 3>> transparent_colour;
  int code_size = -1;  // its minimum code size; -1 when the input ends before it
  // Its image data as stored: the minimum code size byte, the sub-blocks
  // with their length bytes and the terminator, or as much of it as there is.
  std::uint64_t data_bytes = 0;
  DataEnd end = DataEnd::EndCode;
  // Where the reading of the image stopped: after its terminator, or where
  // the data or the input ended.
  std::uint64_t end_at = 0;
  // Data bytes after the end code in the sub-blocks, and where they begin.
  std::uint64_t after_end_code = 0;
  std::uint64_t after_end_code_at = 0;
  std::optional<std::uint64_t> out_of_range_at;  // the last byte of a code above the table
  std::optional<std::uint64_t> damaged_at;       // the last byte of a code naming no entry yet
  bool cut_after_end_code = false;

  unsigned left() const { return read_short(&descriptor[0]); }
  unsigned top() const { return read_short(&descriptor[2]); }
  unsigned width() const { return read_short(&descriptor[4]); }
  unsigned height() const { return read_short(&descriptor[6]); }
  bool interlaced() const { return (descriptor[8] & 0x40) != 0; }
  // The end code reached, every code sound, and the block closed.
  bool complete() const {
    return end == DataEnd::EndCode && !out_of_range_at && !damaged_at && !cut_after_end_code;
  }
};

struct InputInfo {
  std::string name;
  std::uint64_t size = 0;         // bytes read: the whole input
  std::optional<Screen> screen;   // none when the header could not be read
  std::optional<int> loop_count;  // the first looping application block's
  std::vector<ExtensionInfo> extensions;
  std::vector<FrameInfo> frames;
  bool trailer = false;
  std::uint64_t after_trailer = 0;  // bytes after the trailer
  // What is wrong, in the words of the merge's messages: each names the
  // input, and the frame where it is about one.
  std::vector<Message> problems;

  bool damaged() const;
};

// The bytes of a comment's text that are kept.
inline constexpr std::size_t kKeptText = 4096;

// Whether a problem of this kind is damage (every kind but a frame that
// reaches outside the screen, which is allowed but cut off).
bool is_damage(MessageKind kind);

// Reads the whole input `in` once; damage is noted and the reading goes on
// as far as the framing of the blocks allows.
InputInfo inspect(Reader& in);

// The name of an extension's label: "comment", "application", "plain-text"
// or "unknown".
const char* extension_name(int label);

}  // namespace zoetrix
