// Checks that a merge run did what the program promises, on any input.
//
// The fuzz target and the robustness tests share this. It runs the merge in
// memory (or through a file descriptor with a tiny read buffer) and judges the
// outcome with its own reading of the inputs and of the output:
//
//  - the inputs are read here as far as the merge uses them (screen, tables,
//    extensions and stray bytes before the first image, the image descriptor
//    and the sub-block framing of the image data), without following LZW
//    codes;
//  - a successful run's output must parse block by block as a GIF (header,
//    screen, global table, extension blocks, images, the trailer and nothing
//    after it); its screen and global table are the first input's, each frame
//    has exactly the control blocks the settings ask for, the image
//    descriptor and colour table the input gave it, and image data equal to
//    the input's byte for byte (or, for data cut short after its end code, the
//    input's bytes closed with zero padding and a terminator);
//  - a stopped run's message is exactly one known fatal message, and the one
//    this reading of the inputs says the stopping input deserves;
//  - every warning line is a known one, and the ones that can be foreseen
//    without decoding are there.
//
// Every check returns an empty string when it holds, else what went wrong.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/stop.h"
#include "io/reader.h"
#include "io/writer.h"
#include "merge/merge.h"
#include "merge/settings.h"

namespace zoetrix::check {

// The run settings the options give.
using Settings = RunSettings;

struct Input {
  std::string name;
  std::string bytes;
};

// How a merge run ended.
struct Outcome {
  std::string out;  // everything written to the output
  std::string log;  // the warnings, one per line
  bool stopped = false;
  std::string stop_message;
  int stop_status = 0;
  std::size_t stopped_at = 0;  // the input being merged when it stopped
};

namespace detail {

inline std::string hex_bytes(std::string_view s, std::size_t at, std::size_t n = 16) {
  std::string r;
  for (std::size_t i = at; i < s.size() && i < at + n; ++i) {
    char b[4];
    std::snprintf(b, sizeof b, "%02x ", static_cast<unsigned char>(s[i]));
    r += b;
  }
  return r;
}

inline std::size_t table_bytes(unsigned packed) {
  return 3 * (std::size_t{2} << (packed & 7U));
}

inline unsigned byte_at(std::string_view s, std::size_t i) {
  return static_cast<unsigned char>(s[i]);
}

}  // namespace detail

// ---------------------------------------------------------------------------
// The inputs, read as far as the merge uses them.

// What ends the merge of an input before its image data is copied.
enum class Fault {
  None,          // the image data is reached
  NotGif,        // the signature does not start with "GIF"
  Truncated,     // the input ends before the image data
  NoCodeSize,    // the input ends right before the minimum code size byte
  CodeSizeHigh,  // the minimum code size is above 12
};

struct Layout {
  Fault fault = Fault::None;
  std::string screen;  // the 7 bytes after the signature
  bool has_global = false;
  std::string global_table;
  std::string descriptor;  // the 9 bytes after the image separator
  bool has_local = false;
  std::string local_table;
  unsigned min_code_size = 0;
  // The image data: from the minimum code size byte through the terminator
  // (`terminated`), or to the end of the input when no terminator comes
  // (`cut`); `missing` is then the number of bytes the last announced
  // sub-block lacks.
  std::string data;
  bool terminated = false;
  bool cut = false;
  std::size_t missing = 0;
  // The transparent index of the last graphic control block before the
  // image, when it marks one (-1: none).
  int transparent = -1;
  // Another image follows the first one's data, past extension blocks only.
  bool more_images = false;
};

namespace detail {

// After the first image's data at `p`: whether an image separator follows,
// past extension blocks only.
inline bool image_follows(std::string_view b, std::size_t p) {
  const std::size_t n = b.size();
  while (p < n && byte_at(b, p) == 0x21) {
    p += 2;
    while (p < n && byte_at(b, p) != 0)
      p += 1 + byte_at(b, p);
    ++p;
  }
  return p < n && byte_at(b, p) == 0x2C;
}

}  // namespace detail

inline Layout read_layout(std::string_view b) {
  using detail::byte_at;
  Layout l;
  const std::size_t n = b.size();
  const std::size_t sig = std::min<std::size_t>(n, 3);
  if (b.substr(0, sig) != std::string_view("GIF").substr(0, sig)) {
    l.fault = Fault::NotGif;
    return l;
  }
  l.fault = Fault::Truncated;
  if (n < 13) return l;
  l.screen = std::string(b.substr(6, 7));
  std::size_t p = 13;
  if (byte_at(l.screen, 4) & 0x80U) {
    const std::size_t t = detail::table_bytes(byte_at(l.screen, 4));
    if (n - p < t) return l;
    l.has_global = true;
    l.global_table = std::string(b.substr(p, t));
    p += t;
  }
  // Extensions are skipped whole; any other byte before the separator is
  // dropped.
  for (;;) {
    if (p >= n) return l;
    const unsigned c = byte_at(b, p++);
    if (c == 0x2C) break;
    if (c != 0x21) continue;
    if (p >= n) return l;
    const unsigned label = byte_at(b, p++);
    if (label == 0xF9) l.transparent = -1;
    for (bool first = true;; first = false) {
      if (p >= n) return l;
      const std::size_t len = byte_at(b, p++);
      if (len == 0) break;
      if (n - p < len) return l;
      if (label == 0xF9 && first) {
        l.transparent = len >= 4 && (byte_at(b, p) & 1U) ? static_cast<int>(byte_at(b, p + 3)) : -1;
      }
      p += len;
    }
  }
  if (n - p < 9) return l;
  l.descriptor = std::string(b.substr(p, 9));
  p += 9;
  if (byte_at(l.descriptor, 8) & 0x80U) {
    const std::size_t t = detail::table_bytes(byte_at(l.descriptor, 8));
    if (n - p < t) return l;
    l.has_local = true;
    l.local_table = std::string(b.substr(p, t));
    p += t;
  }
  if (p >= n) {
    l.fault = Fault::NoCodeSize;
    return l;
  }
  const std::size_t begin = p;
  l.min_code_size = byte_at(b, p++);
  if (l.min_code_size > 12) {
    l.fault = Fault::CodeSizeHigh;
    return l;
  }
  l.fault = Fault::None;
  for (;;) {
    if (p >= n) {
      l.cut = true;
      break;
    }
    const std::size_t len = byte_at(b, p++);
    if (len == 0) {
      l.terminated = true;
      break;
    }
    if (n - p < len) {
      l.cut = true;
      l.missing = len - (n - p);
      p = n;
      break;
    }
    p += len;
  }
  l.data = std::string(b.substr(begin, p - begin));
  l.more_images = l.terminated && detail::image_follows(b, p);
  return l;
}

// ---------------------------------------------------------------------------
// The output, parsed block by block.

struct Extension {
  unsigned label = 0;
  std::string raw;  // from the introducer through the terminator
};

struct Frame {
  std::vector<Extension> extensions;  // the ones before the image
  std::string descriptor;             // 9 bytes
  std::string local_table;            // empty when the flag is clear
  std::string data;                   // minimum code size byte through terminator
};

struct ParsedGif {
  std::string version;
  std::string screen;
  std::string global_table;
  std::vector<Frame> frames;
};

// Parses `s` as a GIF, strictly: every block complete, the trailer last.
inline std::string parse_gif(std::string_view s, ParsedGif& g) {
  using detail::byte_at;
  const std::size_t n = s.size();
  auto at = [&](std::size_t p) { return "at offset " + std::to_string(p); };
  if (n < 13) return "output shorter than a header and screen descriptor";
  g.version = std::string(s.substr(0, 6));
  g.screen = std::string(s.substr(6, 7));
  std::size_t p = 13;
  if (byte_at(g.screen, 4) & 0x80U) {
    const std::size_t t = detail::table_bytes(byte_at(g.screen, 4));
    if (n - p < t) return "output ends inside the global colour table";
    g.global_table = std::string(s.substr(p, t));
    p += t;
  }
  // Sub-blocks from `p` through their terminator; false if the output ends first.
  auto sub_blocks = [&](std::size_t& q) {
    for (;;) {
      if (q >= n) return false;
      const std::size_t len = byte_at(s, q++);
      if (len == 0) return true;
      if (n - q < len) return false;
      q += len;
    }
  };
  Frame frame;
  for (;;) {
    if (p >= n) return "output ends without a trailer";
    const std::size_t start = p;
    const unsigned c = byte_at(s, p++);
    if (c == 0x3B) {
      if (!frame.extensions.empty()) return "extension blocks with no image before the trailer";
      if (p != n) return std::to_string(n - p) + " bytes after the trailer";
      return {};
    }
    if (c == 0x21) {
      if (p >= n) return "output ends after an extension introducer";
      const unsigned label = byte_at(s, p++);
      if (!sub_blocks(p)) return "output ends inside an extension block " + at(start);
      frame.extensions.push_back({label, std::string(s.substr(start, p - start))});
      continue;
    }
    if (c != 0x2C) {
      return "unexpected byte " + detail::hex_bytes(s, start, 1) + at(start) +
             " where a block should start";
    }
    if (n - p < 9) return "output ends inside an image descriptor";
    frame.descriptor = std::string(s.substr(p, 9));
    p += 9;
    if (byte_at(frame.descriptor, 8) & 0x80U) {
      const std::size_t t = detail::table_bytes(byte_at(frame.descriptor, 8));
      if (n - p < t) return "output ends inside a local colour table";
      frame.local_table = std::string(s.substr(p, t));
      p += t;
    }
    const std::size_t data = p;
    if (p >= n) return "output ends before the minimum code size byte";
    ++p;
    if (!sub_blocks(p)) return "output ends inside image data " + at(data);
    frame.data = std::string(s.substr(data, p - data));
    g.frames.push_back(std::move(frame));
    frame = Frame{};
  }
}

// ---------------------------------------------------------------------------
// Expectations.

// The transparent colour index the frame of `l` gets, and the warning it
// causes ("" for none). `out_table` is the output's global colour table.
inline std::string transparent_index(const Settings& s, const Layout& l,
                                     const std::string* out_table, unsigned& index) {
  const std::string* table = l.has_local    ? &l.local_table
                             : l.has_global ? &l.global_table
                                            : out_table;
  index = 0;
  if (table == nullptr) return "Transparent not matched, no colour table, col #0 used now";
  const int want[3] = {s.transparent_colour & 0xFF, (s.transparent_colour >> 8) & 0xFF,
                       s.transparent_colour >> 16};
  // The nearest entry by the sum of component distances, the first of equals;
  // distances of 768 and more count as no match at all (entry 0).
  int best = 768;
  for (std::size_t i = 0; i < table->size() / 3; ++i) {
    int d = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      d += std::abs(static_cast<int>(detail::byte_at(*table, 3 * i + k)) - want[k]);
    }
    if (d < best) {
      best = d;
      index = static_cast<unsigned>(i);
    }
  }
  if (best == 0) return {};
  char msg[96];
  std::snprintf(msg, sizeof msg, "Transparent not matched fully, col #%u (%u,%u,%u) used now",
                index, detail::byte_at(*table, 3 * index), detail::byte_at(*table, 3 * index + 1),
                detail::byte_at(*table, 3 * index + 2));
  return msg;
}

inline std::string control_block(const Settings& s, bool transparent, unsigned index) {
  const auto fields = (static_cast<std::uint32_t>(s.disposal) << 2) | (transparent ? 1U : 0U);
  const auto delay = static_cast<std::uint32_t>(s.delay);
  std::string b = "\x21\xF9\x04";
  b += static_cast<char>(fields & 0xFF);
  b += static_cast<char>(delay & 0xFF);
  b += static_cast<char>((delay >> 8) & 0xFF);
  b += static_cast<char>(index);
  b += '\0';
  return b;
}

inline std::string loop_block(const Settings& s) {
  const auto loops = static_cast<std::uint32_t>(s.loop_count);
  std::string b("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16);
  b += static_cast<char>(loops & 0xFF);
  b += static_cast<char>((loops >> 8) & 0xFF);
  b += '\0';
  return b;
}

// The image data a frame must carry for the input `l`.
inline std::string expected_data(const Layout& l) {
  if (!l.cut) return l.data;
  return l.data + std::string(l.missing, '\0') + '\0';
}

// The fatal message an input with fault `f` stops with; "" when the stop
// comes from the image data and its text is checked separately.
inline std::string fault_message(const Input& in, const Layout& l) {
  switch (l.fault) {
    case Fault::NotGif:
      return in.name + " is not a GIF file\n";
    case Fault::Truncated:
      return "GIF_Read_Header: Unexpected End of File\n";
    case Fault::NoCodeSize:
      return "EOF in data stream\n";
    case Fault::CodeSizeHigh:
      return "LZW minimum code size " + std::to_string(l.min_code_size) + " of " + in.name +
             " is above 12\n";
    case Fault::None:
      break;
  }
  return {};
}

// Whether `m` is "Error: Sending i=<number> index=<number>\n".
inline bool is_chain_error(std::string_view m) {
  long i = 0, index = 0;
  int used = 0;
  std::string text(m);
  return std::sscanf(text.c_str(), "Error: Sending i=%ld index=%ld\n%n", &i, &index, &used) == 2 &&
         static_cast<std::size_t>(used) == text.size();
}

inline std::string check_stop(const Outcome& o, const std::vector<Input>& inputs,
                              const std::vector<Layout>& layouts) {
  const std::string& m = o.stop_message;
  if (o.stop_status != 1) return "stop with status " + std::to_string(o.stop_status);
  if (o.stopped_at >= inputs.size()) return "stop after the last input";
  if (m.empty() || m.back() != '\n' || std::count(m.begin(), m.end(), '\n') != 1) {
    return "stop message is not one line: \"" + m + "\"";
  }
  const Input& in = inputs[o.stopped_at];
  const Layout& l = layouts[o.stopped_at];
  const std::string expected = fault_message(in, l);
  if (!expected.empty()) {
    if (m != expected) return "stop message \"" + m + "\" where \"" + expected + "\" was due";
    return {};
  }
  // The image data was reached: only the data can stop the run, by ending
  // before its terminator or by a prefix chain that cannot be real.
  if (m == "EOF in data stream\n") {
    if (!l.cut) return "\"EOF in data stream\" for image data that has its terminator";
    return {};
  }
  if (is_chain_error(m)) return {};
  return "unknown stop message \"" + m + "\" for " + in.name;
}

// Splits text into lines; a last line without a line feed is kept too.
inline std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t p = 0;
  while (p < text.size()) {
    std::size_t e = text.find('\n', p);
    if (e == std::string_view::npos) e = text.size();
    lines.emplace_back(text.substr(p, e - p));
    p = e + 1;
  }
  return lines;
}

// Whether `line` is "Error! in stream=<hex> " and `next` the line of tracker
// values that follows it for a 12-bit minimum code size.
inline bool is_code_error(const std::string& line, const std::string& next) {
  unsigned long code = 0, incsize = 0;
  int used = 0;
  if (std::sscanf(line.c_str(), "Error! in stream=%lx %n", &code, &used) != 1 ||
      static_cast<std::size_t>(used) != line.size() || code <= 4100 || code > 8191) {
    return false;
  }
  used = 0;
  return std::sscanf(next.c_str(), "CLEAR=1000 INCSIZE=%lx EOI=1001 code_size=d %n", &incsize,
                     &used) == 1 &&
         static_cast<std::size_t>(used) == next.size();
}

// The warning for a frame of `l` that reaches outside the screen of the
// first input, `first` ("" for none).
inline std::string outside_screen(const Input& in, const Layout& l, const Layout& first) {
  auto field = [](const std::string& s, std::size_t i) {
    return detail::byte_at(s, i) | detail::byte_at(s, i + 1) << 8;
  };
  const unsigned left = field(l.descriptor, 0), top = field(l.descriptor, 2);
  const unsigned width = field(l.descriptor, 4), height = field(l.descriptor, 6);
  const unsigned screen_width = field(first.screen, 0), screen_height = field(first.screen, 2);
  if (left + width <= screen_width && top + height <= screen_height) return {};
  char size[96];
  std::snprintf(size, sizeof size, " is %ux%u at %u,%u and reaches outside the %ux%u screen", width,
                height, left, top, screen_width, screen_height);
  return "Frame of " + in.name + size + "; viewers cut it off (--screen=fit makes room)";
}

// Checks the warnings of inputs 0..`count`-1 (all merged), plus the ones an
// input that stopped may have written before it stopped.
inline std::string check_log(const Outcome& o, const std::vector<Input>& inputs,
                             const std::vector<Layout>& layouts, const Settings& s) {
  const std::vector<std::string> lines = lines_of(o.log);
  std::size_t k = 0;
  const std::string* out_table = layouts[0].has_global ? &layouts[0].global_table : nullptr;
  auto next_is = [&](const std::string& want) { return k < lines.size() && lines[k] == want; };
  const std::size_t count = o.stopped ? o.stopped_at + 1 : inputs.size();
  for (std::size_t i = 0; i < count; ++i) {
    const Input& in = inputs[i];
    const Layout& l = layouts[i];
    const bool header_done =
        l.fault == Fault::None || l.fault == Fault::NoCodeSize || l.fault == Fault::CodeSizeHigh;
    if (!header_done) break;  // it stopped before writing anything
    if (const std::string w = outside_screen(in, l, layouts[0]); !w.empty()) {
      if (!next_is(w)) return "missing warning \"" + w + "\"; log: " + o.log;
      ++k;
    }
    if (s.transparent_colour >= 0) {
      unsigned index = 0;
      const std::string w = transparent_index(s, l, out_table, index);
      if (!w.empty()) {
        if (!next_is(w)) {
          return "missing warning \"" + w + "\" for " + in.name + "; log: " + o.log;
        }
        ++k;
      }
    }
    if (o.stopped && i == o.stopped_at) break;
    // A code out of range is possible only with 13-bit codes; its warning
    // does not name the input, so any left over is caught as unexpected.
    bool code_error = false;
    if (l.min_code_size == 12 && next_is("") && k + 2 < lines.size() &&
        is_code_error(lines[k + 1], lines[k + 2])) {
      code_error = true;
      k += 3;
    }
    const std::string early = "Image data of " + in.name + " ends before its end code";
    const std::string cut =
        "Image data of " + in.name + " is cut short after its end code; block closed";
    if (l.cut) {
      if (!next_is(cut)) return "missing warning \"" + cut + "\"; log: " + o.log;
      ++k;
    } else if (next_is(early)) {
      if (code_error) return "early end reported after an out of range code ended the data";
      ++k;
    }
    const std::string more =
        in.name + " holds more than one image; only its first image is merged (-a merges them all)";
    if (l.more_images) {
      if (!next_is(more)) return "missing warning \"" + more + "\"; log: " + o.log;
      ++k;
    }
  }
  if (k != lines.size()) {
    return "unexpected warning \"" + lines[k] + "\" (line " + std::to_string(k + 1) +
           "); log: " + o.log;
  }
  return {};
}

// Checks the output of a run that merged every input.
inline std::string check_output(const Outcome& o, const std::vector<Input>& inputs,
                                const std::vector<Layout>& layouts, const Settings& s) {
  using detail::byte_at;
  ParsedGif g;
  if (std::string e = parse_gif(o.out, g); !e.empty()) return "output is no GIF: " + e;
  const Layout& first = layouts[0];
  if (g.version != "GIF89a") return "output signature \"" + g.version + "\"";
  if (g.screen != first.screen) return "output screen descriptor differs from the first input's";
  if (g.global_table != first.global_table) return "output global table differs from the first";
  if (g.frames.size() != inputs.size()) {
    return std::to_string(g.frames.size()) + " frames for " + std::to_string(inputs.size()) +
           " inputs";
  }
  const std::string* out_table = first.has_global ? &first.global_table : nullptr;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const Layout& l = layouts[i];
    const Frame& f = g.frames[i];
    const std::string which = "frame " + std::to_string(i) + " (" + inputs[i].name + "): ";
    std::vector<std::string> blocks;
    // Without a transparent colour of its own the frame keeps its input's.
    const bool transparent = s.transparent_colour >= 0 || l.transparent >= 0;
    if (s.delay >= 0 || transparent) {
      unsigned index = l.transparent >= 0 ? static_cast<unsigned>(l.transparent) : 0;
      if (s.transparent_colour >= 0) transparent_index(s, l, out_table, index);
      blocks.push_back(control_block(s, transparent, index));
    }
    if (i == 0 && s.loop_count >= 0) blocks.push_back(loop_block(s));
    if (f.extensions.size() != blocks.size()) {
      return which + std::to_string(f.extensions.size()) + " extension blocks, " +
             std::to_string(blocks.size()) + " due";
    }
    for (std::size_t e = 0; e < blocks.size(); ++e) {
      if (f.extensions[e].raw != blocks[e]) {
        return which + "extension block " + detail::hex_bytes(f.extensions[e].raw, 0, 20) +
               "where " + detail::hex_bytes(blocks[e], 0, 20) + "was due";
      }
    }
    if (f.descriptor.compare(0, 8, l.descriptor, 0, 8) != 0) {
      return which + "image position or size changed";
    }
    const unsigned in_packed = byte_at(l.descriptor, 8);
    const unsigned out_packed = byte_at(f.descriptor, 8);
    if ((in_packed & 0x78U) != (out_packed & 0x78U)) {
      return which + "interlace, sort or reserved bits changed";
    }
    // The frame keeps its own table, or a later input's global one.
    const std::string* table = l.has_local             ? &l.local_table
                               : i > 0 && l.has_global ? &l.global_table
                                                       : nullptr;
    const std::string want_table = table != nullptr ? *table : std::string();
    if (f.local_table != want_table) {
      return which + "local colour table of " + std::to_string(f.local_table.size() / 3) +
             " entries, " + std::to_string(want_table.size() / 3) + " due, or other colours";
    }
    const std::string want_data = expected_data(l);
    if (f.data != want_data) {
      std::size_t d = 0;
      while (d < f.data.size() && d < want_data.size() && f.data[d] == want_data[d])
        ++d;
      return which + "image data differs from the input's at byte " + std::to_string(d) + " of " +
             std::to_string(want_data.size()) + " (output " + std::to_string(f.data.size()) +
             " bytes): " + detail::hex_bytes(f.data, d, 8) + "vs " +
             detail::hex_bytes(want_data, d, 8);
    }
  }
  return {};
}

// Judges a run of `inputs` with settings `s`.
inline std::string check_outcome(const Outcome& o, const std::vector<Input>& inputs,
                                 const Settings& s) {
  if (inputs.empty()) return "no inputs";
  std::vector<Layout> layouts;
  for (const Input& in : inputs)
    layouts.push_back(read_layout(in.bytes));
  const std::size_t merged = o.stopped ? o.stopped_at : inputs.size();
  for (std::size_t i = 0; i < merged && i < inputs.size(); ++i) {
    if (layouts[i].fault != Fault::None) {
      return inputs[i].name + " merged although " + fault_message(inputs[i], layouts[i]);
    }
  }
  if (o.stopped) {
    if (std::string e = check_stop(o, inputs, layouts); !e.empty()) return e;
  } else if (std::string e = check_output(o, inputs, layouts, s); !e.empty()) {
    return e;
  }
  return check_log(o, inputs, layouts, s);
}

// ---------------------------------------------------------------------------
// Running the merge in memory.

// A file descriptor holding `bytes`, read from its start.
class MemoryFile {
 public:
  explicit MemoryFile(std::string_view bytes) : fd_(::memfd_create("zoetrix-check", MFD_CLOEXEC)) {
    if (fd_ < 0) std::abort();
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t w = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (w <= 0) std::abort();
      done += static_cast<std::size_t>(w);
    }
    if (::lseek(fd_, 0, SEEK_SET) != 0) std::abort();
  }
  ~MemoryFile() { ::close(fd_); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Merges `inputs` in order into one output, as the program does for its file
// arguments. With `read_buffer` 0 each input is read from memory (a copy of
// exactly its size, so that reading past its end is caught); otherwise it is
// read through a file descriptor with a buffer of that many bytes.
inline Outcome run_merge(const std::vector<Input>& inputs, const Settings& s,
                         std::size_t read_buffer = 0, std::size_t write_buffer = 1 << 12) {
  Outcome o;
  Writer log(&o.log);
  Writer out(&o.out, write_buffer);
  auto merger = std::make_unique<Merger>(out, log);
  std::vector<std::uint8_t> buf(read_buffer);
  try {
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      o.stopped_at = i;
      if (read_buffer == 0) {
        const std::string& b = inputs[i].bytes;
        std::unique_ptr<char[]> copy(new char[b.size()]);
        std::copy(b.begin(), b.end(), copy.get());
        Reader in(std::string_view(copy.get(), b.size()), inputs[i].name);
        merger->add_file(in, s);
      } else {
        MemoryFile file(inputs[i].bytes);
        Reader in(file.fd(), inputs[i].name, buf.data(), buf.size());
        merger->add_file(in, s);
      }
    }
    o.stopped_at = 0;
    merger->finish();
    out.flush();
  } catch (const Stop& stop) {
    o.stopped = true;
    o.stop_message = stop.message;
    o.stop_status = stop.status;
    out.flush();
  }
  log.flush();
  return o;
}

// ---------------------------------------------------------------------------
// Fuzz inputs: a header of settings, then one or two GIF inputs.
//
//   0      flags: 1 delay given, 2 transparency given, 4 loop count given,
//          8 two inputs
//   1-2    delay (little endian)
//   3-6    transparency: red, green, then blue as 15 bits (blue may spill
//          above 255, as the option allows)
//   7      disposal (signed)
//   8-9    loop count
//   10-11  size of the first input when there are two
//   12     read buffer size - 1 for the run through a file descriptor (mod 64)
//   13     write buffer size - 1 for the run in memory
// A shorter header reads as if padded with zero bytes.
inline constexpr std::size_t kHeaderSize = 14;

struct FuzzCase {
  Settings settings;
  std::vector<Input> inputs;
  std::size_t read_buffer = 1;
  std::size_t write_buffer = 1;
};

inline FuzzCase decode_fuzz_case(const std::uint8_t* data, std::size_t size) {
  std::uint8_t h[kHeaderSize] = {};
  std::copy(data, data + std::min(size, kHeaderSize), h);
  const std::string_view body =
      size > kHeaderSize
          ? std::string_view(reinterpret_cast<const char*>(data) + kHeaderSize, size - kHeaderSize)
          : std::string_view();
  FuzzCase c;
  Settings& s = c.settings;
  s.delay = (h[0] & 1) ? h[1] | h[2] << 8 : -1;
  s.transparent_colour = (h[0] & 2) ? h[3] | h[4] << 8 | (h[5] | (h[6] & 0x7F) << 8) << 16 : -1;
  s.disposal = static_cast<std::int8_t>(h[7]);
  s.loop_count = (h[0] & 4) ? h[8] | h[9] << 8 : -1;
  if (h[0] & 8) {
    const std::size_t split = std::min<std::size_t>(h[10] | std::size_t{h[11]} << 8, body.size());
    c.inputs.push_back({"a.gif", std::string(body.substr(0, split))});
    c.inputs.push_back({"b.gif", std::string(body.substr(split))});
  } else {
    c.inputs.push_back({"a.gif", std::string(body)});
  }
  c.read_buffer = 1 + h[12] % 64U;
  c.write_buffer = 1 + std::size_t{h[13]};
  return c;
}

// The fuzz input for settings `s` and one or two GIF inputs.
inline std::string encode_fuzz_case(const Settings& s, const std::vector<std::string>& gifs,
                                    std::uint8_t read_buffer = 0, std::uint8_t write_buffer = 255) {
  std::string h(kHeaderSize, '\0');
  auto set = [&](std::size_t i, std::uint32_t v) { h[i] = static_cast<char>(v & 0xFF); };
  unsigned flags = 0;
  if (s.delay >= 0) {
    flags |= 1;
    set(1, static_cast<std::uint32_t>(s.delay));
    set(2, static_cast<std::uint32_t>(s.delay) >> 8);
  }
  if (s.transparent_colour >= 0) {
    flags |= 2;
    const auto t = static_cast<std::uint32_t>(s.transparent_colour);
    set(3, t);
    set(4, t >> 8);
    set(5, t >> 16);
    set(6, (t >> 24) & 0x7F);
  }
  set(7, static_cast<std::uint32_t>(s.disposal));
  if (s.loop_count >= 0) {
    flags |= 4;
    set(8, static_cast<std::uint32_t>(s.loop_count));
    set(9, static_cast<std::uint32_t>(s.loop_count) >> 8);
  }
  if (gifs.size() > 1) {
    flags |= 8;
    set(10, static_cast<std::uint32_t>(gifs[0].size()));
    set(11, static_cast<std::uint32_t>(gifs[0].size()) >> 8);
  }
  set(0, flags);
  set(12, read_buffer);
  set(13, write_buffer);
  for (std::size_t i = 0; i < gifs.size() && i < 2; ++i)
    h += gifs[i];
  return h;
}

// Runs a fuzz input twice, from memory and through a file descriptor with a
// tiny read buffer; both runs must end alike and pass check_outcome.
inline std::string check_fuzz_case(const std::uint8_t* data, std::size_t size) {
  const FuzzCase c = decode_fuzz_case(data, size);
  const Outcome a = run_merge(c.inputs, c.settings, 0, c.write_buffer);
  if (std::string e = check_outcome(a, c.inputs, c.settings); !e.empty()) return e;
  const Outcome b = run_merge(c.inputs, c.settings, c.read_buffer);
  if (a.out != b.out || a.log != b.log || a.stopped != b.stopped ||
      a.stop_message != b.stop_message || a.stopped_at != b.stopped_at) {
    return "reading through a " + std::to_string(c.read_buffer) +
           "-byte buffer changed the outcome";
  }
  return {};
}

}  // namespace zoetrix::check
