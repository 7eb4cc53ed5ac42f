// Inspecting a GIF without decoding it: what its blocks say, and whether
// its image data is whole, found by following the LZW codes with the
// tracker the merge uses. What is found goes to a sink block by block, as it
// is read, so that nothing held grows with the frames of the input; or it is
// gathered whole.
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
  std::size_t before_frame = 0;   // the frame it stands before; the count of frames after the last
  std::optional<int> loop_count;  // a looping application block's loop count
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
  // The pixels its codes draw, when they were followed to an end code or
  // the terminator with every code sound; where the data ends with fewer
  // than the image's width x height; the last byte of the code that draws
  // past its last pixel.
  std::optional<std::uint64_t> pixels;
  std::optional<std::uint64_t> cut_short_at;
  std::optional<std::uint64_t> past_last_pixel_at;

  unsigned left() const { return read_short(&descriptor[0]); }
  unsigned top() const { return read_short(&descriptor[2]); }
  unsigned width() const { return read_short(&descriptor[4]); }
  unsigned height() const { return read_short(&descriptor[6]); }
  bool interlaced() const { return (descriptor[8] & 0x40) != 0; }
  // Every pixel drawn, every code sound, and the block closed: the end code
  // reached, or the terminator after the last pixel.
  bool complete() const {
    const bool ended = end == DataEnd::EndCode || (end == DataEnd::Terminator && !cut_short_at);
    return ended && !out_of_range_at && !damaged_at && !cut_after_end_code && !cut_short_at;
  }
};

// What is known of an input once it has been read to its end.
struct InputEnd {
  std::uint64_t size = 0;  // bytes read: the whole input
  std::size_t frames = 0;
  bool trailer = false;
  std::uint64_t after_trailer = 0;  // bytes after the trailer
};

// Receives what an inspection finds, in the order it stands in the input:
// the start (with the screen, when the header could be read), extension
// blocks and frames, then the end. Problems come where they are found, each
// naming the input, and the frame where it is about one, in the words of the
// merge's messages.
class InspectionSink {
 public:
  virtual ~InspectionSink() = default;
  virtual void start(const std::string& name, const std::optional<Screen>& screen) = 0;
  virtual void extension(const ExtensionInfo& extension) = 0;
  virtual void frame(const FrameInfo& frame, std::size_t index) = 0;
  virtual void problem(const Message& problem) = 0;
  virtual void end(const InputEnd& end) = 0;
};

// An input gathered whole.
struct InputInfo {
  std::string name;
  std::optional<Screen> screen;  // none when the header could not be read
  std::vector<ExtensionInfo> extensions;
  std::vector<FrameInfo> frames;
  std::vector<Message> problems;
  InputEnd end;

  bool damaged() const;
};

// The loop count browsers obey: the last looping block's; none without one.
std::optional<int> loop_count_obeyed(const std::vector<ExtensionInfo>& extensions);

// The bytes of a comment's text that are kept.
inline constexpr std::size_t kKeptText = 4096;

// Whether a problem of this kind is damage: every kind but those a decoder
// shows whole (a frame that reaches outside the screen, which is cut off;
// data that ends without its end code after its last pixel; codes past the
// last pixel).
bool is_damage(MessageKind kind);

// Reads the whole input `in` once, telling `sink` what it holds; damage is
// noted and the reading goes on as far as the framing of the blocks allows.
void inspect(Reader& in, InspectionSink& sink);

// The same, gathered whole.
InputInfo inspect(Reader& in);

// Tells `sink` what `info` holds, in the order it stood in the input.
void replay(const InputInfo& info, InspectionSink& sink);

// The name of an extension's label: "comment", "application", "plain-text"
// or "unknown".
const char* extension_name(int label);

}  // namespace zoetrix
