/*
 * Turns one GIF's parsed details into either a plain-text report or one JSON object, written to a
 * Writer as InfoReport receives calls. start writes the opening (in JSON it opens the frames
 * array), frame writes each frame at once, and end closes the report. Extensions go out straight
 * away as text but are held for JSON, because their arrays follow the frames. Problems are held in
 * both formats until end; when optimized_follows_ is set, write_end keeps the report's tail in
 * held_ so that optimized() can put its -O line first. info_text and info_json run replay over a
 * report writing into a string.
 */
#include "inspect/info_report.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "base/format.h"

namespace zoetrix {
namespace {

// Disposal methods 0 to 3 are named by index into kNames; anything else, negative values included,
// gives "reserved" (for example, 5).
const char* disposal_name(int disposal) {
  static constexpr const char* kNames[] = {"unspecified", "leave", "background", "previous"};
  return disposal >= 0 && disposal < 4 ? kNames[disposal] : "reserved";
}

const char* end_name(DataEnd end) {
  switch (end) {
    case DataEnd::EndCode:
      return "end-code";
    case DataEnd::Terminator:
      return "terminator";
    case DataEnd::EndOfInput:
      return "end-of-input";
    case DataEnd::Corrupt:
      return "corrupt";
    case DataEnd::NotRead:
      return "not-read";
  }
  // Reached only if `end` holds a value outside the five named cases.
  return "";
}

// Two lowercase hex digits per channel: {255, 0, 16} gives "#ff0010".
std::string hex_colour(const std::array<std::uint8_t, 3>& rgb) {
  return format("#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
}

// Widens to the type %llu expects, since std::uint64_t need not be unsigned long long on every
// platform.
unsigned long long u(std::uint64_t v) {
  return static_cast<unsigned long long>(v);
}

// `parts` one after the other.
std::string cat(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const std::string_view part : parts)
    text.append(part);
  return text;
}

// ------------------------------------------------------------------ text

// `text` as one quoted line: quotes, backslashes and bytes that are not
// printable ASCII written as escapes.
std::string quoted(std::string_view text) {
  std::string q = "\"";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      q += '\\';
      q += ch;
    } else if (c >= 0x20 && c < 0x7F) {
      q += ch;
    } else {
      // Any other byte becomes a two-digit hex escape: a line feed (0x0A) is written as \x0a.
      q += format("\\x%02x", c);
    }
  }
  return q + "\"";
}

// The lines of the file and its screen.
std::string start_text(const std::string& name, const std::optional<Screen>& screen) {
  // Without a screen, only the name line is written.
  if (!screen) return format("%s:\n", name.c_str());
  const Screen& s = *screen;
  // %.3s prints at most three characters, so `version` needs no terminating null.
  std::string text = format("%s: GIF%.3s, screen %ux%u\n", name.c_str(), s.version.data(),
                            s.size().width, s.size().height);
  text += s.global_table.entries > 0
              ? format("  global colour table of %d colours", s.global_table.entries)
              : std::string("  no global colour table");
  text += format(", background colour %u", s.descriptor[5]);
  // The aspect byte is shown only when it is not zero.
  if (s.descriptor[6] != 0) text += format(", aspect ratio byte %u", s.descriptor[6]);
  return text + "\n";
}

// "loop count 0: loops for ever", "loop count 7".
std::string loop_text(int loop_count) {
  return loop_count == 0 ? std::string("loop count 0: loops for ever")
                         : format("loop count %d", loop_count);
}

std::string extension_text(const ExtensionInfo& x) {
  if (x.label == 0xFE) {
    // A comment shows at most its first 200 bytes, with " ..." appended when more were cut.
    constexpr std::size_t kShown = 200;
    return format("  comment at byte %llu: %s%s\n", u(x.offset),
                  quoted(std::string_view(x.text).substr(0, kShown)).c_str(),
                  x.text.size() > kShown ? " ..." : "");
  }
  std::string text = format("  %s extension", extension_name(x.label));
  // Only an application extension (0xFF) has its text, quoted, after its name.
  if (x.label == 0xFF) text += cat({" ", quoted(x.text)});
  // The raw label is added in hex for every label except 0xFF and 0x01.
  if (x.label != 0xFF && x.label != 0x01) text += format(" (label 0x%02X)", x.label);
  text += format(" at byte %llu, %llu bytes", u(x.offset), u(x.bytes));
  // A looping block's count follows its byte span.
  if (x.loop_count) text += cat({"; ", loop_text(*x.loop_count)});
  return text + "\n";
}

std::string control_text(const FrameInfo& f) {
  if (!f.control) return "no control block";
  const FrameControl& c = *f.control;
  // The delay is in hundredths of a second: 125 gives "1.25 s" and 5 gives "0.05 s".
  std::string text = format("delay %d.%02d s, disposal %d (%s)", c.delay / 100, c.delay % 100,
                            c.disposal, disposal_name(c.disposal));
  if (c.transparent) {
    text += format(", transparent %u", *c.transparent);
    if (f.transparent_colour) text += cat({" (", hex_colour(*f.transparent_colour), ")"});
  }
  return text;
}

std::string data_text(const FrameInfo& f) {
  // The product is taken in 64 bits, so a large frame's width times height does not overflow
  // before being compared with the pixel count.
  const std::uint64_t area = std::uint64_t{f.width()} * f.height();
  std::string text;
  switch (f.end) {
    case DataEnd::EndCode:
      // After an end code, the frame is complete or damaged as f.complete() says; a cut_short_at
      // value replaces that text with the pixel count it reached.
      text = f.complete() ? "complete" : "damaged";
      if (f.cut_short_at) {
        text = format("cut short at byte %llu: %llu of %llu pixels", u(*f.cut_short_at),
                      u(*f.pixels), u(area));
      }
      break;
    case DataEnd::Terminator:
      text = format("ends before its end code, at byte %llu", u(f.end_at - 1));
      if (f.cut_short_at) {
        text = format("cut short at byte %llu, before its end code: %llu of %llu pixels",
                      u(*f.cut_short_at), u(*f.pixels), u(area));
      } else if (f.pixels) {
        text += ", after its last pixel";
      }
      break;
    case DataEnd::EndOfInput:
      text = format("cut short at byte %llu, the end of the file", u(f.end_at));
      break;
    case DataEnd::Corrupt:
      text = "corrupt";
      break;
    case DataEnd::NotRead:
      text = "not read";
      break;
  }
  // Counted against the frame's area: 110 pixels in a 10x10 frame gives "10 pixels past its last".
  if (f.past_last_pixel_at) {
    text += format(", %llu pixels past its last from the code ending at byte %llu",
                   u(*f.pixels - area), u(*f.past_last_pixel_at));
  }
  if (f.after_end_code > 0) {
    text += format(", %llu bytes after its end code from byte %llu", u(f.after_end_code),
                   u(f.after_end_code_at));
  }
  return text;
}

std::string frame_text(const FrameInfo& f, std::size_t index) {
  std::string text = format("  #%zu at byte %llu: %ux%u at %u,%u; %s; ", index, u(f.offset),
                            f.width(), f.height(), f.left(), f.top(), control_text(f).c_str());
  text += f.local_table > 0 ? format("local colour table of %d colours", f.local_table)
                            : std::string("global colours");
  if (f.interlaced()) text += "; interlaced";
  // A negative code_size leaves the code size out.
  if (f.code_size >= 0) text += format("; code size %d", f.code_size);
  return text + format("; %llu bytes; %s\n", u(f.data_bytes), data_text(f).c_str());
}

// ------------------------------------------------------------------ JSON

// The length of the UTF-8 character that begins `text`, or 0 when it does
// not begin with one (a stray byte, an overlong form, a surrogate).
std::size_t utf8_length(std::string_view text) {
  // Past the end of `text` this gives 0, which is below 0x80, so a character cut short fails the
  // continuation check and returns 0.
  const auto at = [&](std::size_t i) {
    return i < text.size() ? static_cast<unsigned char>(text[i]) : 0U;
  };
  const unsigned c = at(0);
  // C0, C1 and F5 to FF are never lead bytes: they would give overlong two-byte forms or values
  // above U+10FFFF.
  const std::size_t n = c >= 0xC2 && c <= 0xDF   ? 2
                        : c >= 0xE0 && c <= 0xEF ? 3
                        : c >= 0xF0 && c <= 0xF4 ? 4
                                                 : 0;
  // The second byte's range narrows for E0, ED, F0 and F4.
  const unsigned low = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
  // E0 needs A0 or more and F0 needs 90 or more (which rules out overlong forms), ED allows at
  // most 9F (which rules out surrogates), and F4 allows at most 8F (which stops at U+10FFFF). For
  // example, ED A0 80 returns 0.
  const unsigned high = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
  if (n == 0 || at(1) < low || at(1) > high) return 0;
  for (std::size_t i = 2; i < n; ++i) {
    if (at(i) < 0x80 || at(i) > 0xBF) return 0;
  }
  return n;
}

// `text` as a JSON string: UTF-8 characters as they are; control
// characters, and bytes that are no part of a UTF-8 character, as the
// characters of the same number (Latin-1), which keeps any bytes valid JSON.
std::string json_string(std::string_view text) {
  std::string q = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // ASCII bytes are taken one at a time without a check; a high byte that starts no valid
    // character gets n == 0 and falls through to the escape.
    const std::size_t n = c >= 0x80 ? utf8_length(text.substr(i)) : 1;
    if (n > 1) {
      q.append(text.substr(i, n));
    } else if (c == '"' || c == '\\') {
      q += '\\';
      q += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      q += static_cast<char>(c);
    } else {
      q += format("\\u%04x", c);
    }
    // This moves on by at least one byte when utf8_length returned 0.
    i += std::max<std::size_t>(n, 1);
  }
  return q + "\"";
}

template <class T, class Show>
std::string or_null(const std::optional<T>& value, Show show) {
  // The optional's value is shown by `show`, and a missing value becomes the JSON literal null.
  return value ? show(*value) : std::string("null");
}

std::string number(std::uint64_t v) {
  return format("%llu", u(v));
}

std::string screen_json(const std::optional<Screen>& screen) {
  if (!screen) return "null";
  const Screen& s = *screen;
  return format(
      "{\"width\": %u, \"height\": %u, \"global_table\": %d, \"background\": %u, \"aspect\": %u}",
      s.size().width, s.size().height, s.global_table.entries, s.descriptor[5], s.descriptor[6]);
}

// A JSON array of `items`, one to a line, as a file's object holds it.
std::string json_array(const std::vector<std::string>& items) {
  // The indentation matches the report's layout: items sit at eight spaces, and the closing
  // bracket at six, under its field.
  if (items.empty()) return "[]";
  std::string text = "[";
  for (std::size_t i = 0; i < items.size(); ++i)
    text += cat({i == 0 ? "\n" : ",\n", items[i]});
  return text + "\n      ]";
}

std::string extensions_json(const std::vector<ExtensionInfo>& extensions, bool comments) {
  std::vector<std::string> items;
  for (const ExtensionInfo& x : extensions) {
    // Comments (0xFE) and every other extension go into separate arrays; `comments` picks which
    // array this call builds.
    if ((x.label == 0xFE) != comments) continue;
    std::string item = format("        {\"offset\": %llu, \"bytes\": %llu, \"before_frame\": %zu, ",
                              u(x.offset), u(x.bytes), x.before_frame);
    if (comments) {
      item += cat({"\"text\": ", json_string(x.text), "}"});
    } else {
      item +=
          format("\"label\": %d, \"kind\": \"%s\", \"identifier\": %s}", x.label,
                 extension_name(x.label), x.label == 0xFF ? json_string(x.text).c_str() : "null");
    }
    items.push_back(std::move(item));
  }
  return json_array(items);
}

std::string frame_json(const FrameInfo& f, std::size_t index) {
  const std::optional<FrameControl>& c = f.control;
  // Each control field is null when the frame has no control block.
  const auto field = [&](auto get) {
    return or_null(c, [&](const FrameControl& k) { return get(k); });
  };
  std::string text = format(
      "        {\"index\": %zu, \"offset\": %llu, \"left\": %u, \"top\": %u, \"width\": %u, "
      "\"height\": %u, ",
      index, u(f.offset), f.left(), f.top(), f.width(), f.height());
  text += format("\"has_control\": %s, \"delay\": %s, \"disposal\": %s, ", c ? "true" : "false",
                 field([](const FrameControl& k) { return format("%d", k.delay); }).c_str(),
                 field([](const FrameControl& k) { return format("%d", k.disposal); }).c_str());
  // -1 stands for "no index" here, so a missing control block and a missing transparent index both
  // print null.
  const int transparent = c && c->transparent ? *c->transparent : -1;
  text += format("\"transparent_index\": %s, \"transparent_colour\": %s",
                 transparent >= 0 ? format("%d", transparent).c_str() : "null",
                 or_null(f.transparent_colour, [](const std::array<std::uint8_t, 3>& rgb) {
                   return format("\"%s\"", hex_colour(rgb).c_str());
                 }).c_str());
  text += format(", \"local_table\": %d, \"interlaced\": %s, \"code_size\": %s, ", f.local_table,
                 f.interlaced() ? "true" : "false",
                 f.code_size >= 0 ? format("%d", f.code_size).c_str() : "null");
  text += format(
      "\"compressed_bytes\": %llu, \"data_end\": \"%s\", \"data_end_at\": %llu, "
      "\"complete\": %s, ",
      u(f.data_bytes), end_name(f.end), u(f.end_at), f.complete() ? "true" : "false");
  text += format("\"bytes_after_end_code\": %llu, \"bytes_after_end_code_at\": %s, ",
                 u(f.after_end_code),
                 f.after_end_code > 0 ? number(f.after_end_code_at).c_str() : "null");
  text += format(
      "\"cut_after_end_code\": %s, \"code_beyond_table_at\": %s, "
      "\"damaged_code_at\": %s, ",
      f.cut_after_end_code ? "true" : "false", or_null(f.out_of_range_at, number).c_str(),
      or_null(f.damaged_at, number).c_str());
  text += format("\"pixels\": %s, \"cut_short_at\": %s, \"past_last_pixel_at\": %s}",
                 or_null(f.pixels, number).c_str(), or_null(f.cut_short_at, number).c_str(),
                 or_null(f.past_last_pixel_at, number).c_str());
  return text;
}

std::string problems_json(const std::vector<Message>& problems, Audience audience) {
  std::vector<std::string> items;
  for (const Message& m : problems) {
    std::string words = wording(m, audience);
    // Drops the wording's last character, which end_text keeps as the end of each problem line.
    words.pop_back();
    items.push_back(
        format("        {\"kind\": \"%s\", \"frame\": %s, \"damage\": %s, \"message\": %s}",
               kind_name(m.kind), m.frame ? format("%zu", *m.frame).c_str() : "null",
               is_damage(m.kind) ? "true" : "false", json_string(words).c_str()));
  }
  return json_array(items);
}

// The looping blocks, the one browsers obey (the last) marked.
std::string loop_blocks_json(const std::vector<ExtensionInfo>& extensions) {
  // The pointers are collected first so that the last block can be found by comparing addresses
  // with loops.back().
  std::vector<const ExtensionInfo*> loops;
  for (const ExtensionInfo& x : extensions) {
    if (x.loop_count) loops.push_back(&x);
  }
  std::vector<std::string> items;
  for (const ExtensionInfo* x : loops) {
    items.push_back(format(
        "        {\"offset\": %llu, \"before_frame\": %zu, \"loop_count\": %d, \"obeyed\": %s}",
        u(x->offset), x->before_frame, *x->loop_count, x == loops.back() ? "true" : "false"));
  }
  return json_array(items);
}

// ------------------------------------------------------------------ -O

// "1 byte", "9 bytes".
std::string bytes_text(std::uint64_t n) {
  return format("%llu byte%s", u(n), n == 1 ? "" : "s");
}

std::string optimized_text(std::optional<std::uint64_t> bytes, std::uint64_t saved) {
  // With no size, -O could not rewrite the file, and -b -O keeps it unchanged.
  if (!bytes) return "  -O cannot rewrite it: -b -O leaves it as it was\n";
  if (saved == 0) {
    return format("  -O makes it %s, no smaller: -b -O leaves it as it was\n",
                  bytes_text(*bytes).c_str());
  }
  return format("  -O makes it %s: %s saved\n", bytes_text(*bytes).c_str(),
                bytes_text(saved).c_str());
}

std::string optimized_json(std::optional<std::uint64_t> bytes, std::uint64_t saved) {
  return format("      \"optimized_size\": %s,\n      \"bytes_saved\": %llu,\n",
                or_null(bytes, number).c_str(), u(saved));
}

}  // namespace

void InfoReport::start(const std::string& name, const std::optional<Screen>& screen) {
  name_ = name;
  has_screen_ = screen.has_value();
  if (format_ == Format::Text) {
    out_.write(start_text(name, screen));
    return;
  }
  const std::string version = or_null(screen, [](const Screen& s) {
    return json_string(std::string_view(s.version.data(), s.version.size()));
  });
  out_.write(cat({"    {\n      \"name\": ", json_string(name), ",\n      \"version\": ", version,
                  ",\n      \"screen\": ", screen_json(screen), ",\n      \"frames\": ["}));
}

void InfoReport::extension(const ExtensionInfo& extension) {
  // Loop blocks are counted in both formats; the last one seen is the count reported at the end.
  if (extension.loop_count) {
    ++loop_blocks_;
    last_loop_at_ = extension.offset;
    last_loop_count_ = *extension.loop_count;
  }
  if (format_ == Format::Text) {
    out_.write(extension_text(extension));
  } else {
    // JSON places extensions after the frames array, so they are kept until end_json.
    extensions_.push_back(extension);
  }
}

void InfoReport::frame(const FrameInfo& frame, std::size_t index) {
  if (format_ == Format::Text) {
    out_.write(frame_text(frame, index));
  } else {
    // Every frame but the first is preceded by a comma.
    out_.write(frames_ == 0 ? "\n" : ",\n");
    out_.write(frame_json(frame, index));
  }
  ++frames_;
}

void InfoReport::problem(const Message& problem) {
  // Problems are written only by end, after the frames and summary.
  problems_.push_back(problem);
}

bool InfoReport::damaged() const {
  return std::any_of(problems_.begin(), problems_.end(),
                     [](const Message& m) { return is_damage(m.kind); });
}

void InfoReport::end(const InputEnd& end) {
  size_ = end.size;
  if (format_ == Format::Text) {
    end_text(end);
  } else {
    end_json(end);
  }
}

Saving InfoReport::optimized(std::optional<std::uint64_t> bytes) {
  // Saved is zero when the rewrite failed or is no smaller; a 1000-byte file rewritten to 940
  // bytes saves 60. Each call counts as one file in the returned Saving.
  const std::uint64_t saved = bytes && *bytes < size_ ? size_ - *bytes : 0;
  out_.write(format_ == Format::Text ? optimized_text(bytes, saved) : optimized_json(bytes, saved));
  // held_ holds the tail that write_end kept back, or nothing when none was kept.
  out_.write(held_);
  held_.clear();
  return {1, size_, saved};
}

// `head` now, and `tail` too unless optimized() follows.
void InfoReport::write_end(std::string head, std::string tail) {
  out_.write(head);
  // The tail waits in held_ so that the -O line from optimized() comes out before the problems or
  // the closing brace.
  if (optimized_follows_) {
    held_ = std::move(tail);
  } else {
    out_.write(tail);
  }
}

void InfoReport::end_text(const InputEnd& end) {
  std::string text;
  if (end.after_trailer > 0)
    text += format("  %llu bytes after the trailer\n", u(end.after_trailer));
  // The frame, size and loop summary is written only when a screen was read.
  if (has_screen_) {
    text +=
        format("  %zu frame%s, %llu bytes\n", end.frames, end.frames == 1 ? "" : "s", u(end.size));
    if (loop_blocks_ == 0) {
      text += "  no loop count: plays once\n";
    } else if (loop_blocks_ == 1) {
      text += cat({"  ", loop_text(last_loop_count_), "\n"});
    } else {
      text += format("  %s (the last of %zu loop blocks, at byte %llu, which browsers obey)\n",
                     loop_text(last_loop_count_).c_str(), loop_blocks_, u(last_loop_at_));
    }
  }
  std::string problems;
  for (const Message& m : problems_)
    problems += cat({is_damage(m.kind) ? "  damage: " : "  note: ", wording(m, audience_)});
  write_end(std::move(text), std::move(problems));
}

void InfoReport::end_json(const InputEnd& end) {
  const std::optional<int> loop_count =
      loop_blocks_ > 0 ? std::optional<int>(last_loop_count_) : std::nullopt;
  write_end(
      cat({frames_ == 0 ? "]" : "\n      ]",
           format(",\n      \"size\": %llu,\n      \"damaged\": %s,\n", u(end.size),
                  damaged() ? "true" : "false"),
           "      \"loop_count\": ", or_null(loop_count, [](int n) { return format("%d", n); }),
           ",\n      \"loop_blocks\": ", loop_blocks_json(extensions_),
           ",\n      \"comments\": ", extensions_json(extensions_, true),
           ",\n      \"extensions\": ", extensions_json(extensions_, false), ",\n",
           format("      \"trailer\": %s,\n      \"bytes_after_trailer\": %llu,\n",
                  end.trailer ? "true" : "false", u(end.after_trailer))}),
      cat({"      \"problems\": ", problems_json(problems_, audience_), "\n    }"}));
}

std::string saving_total_text(const Saving& total) {
  // The optimized size is the total size less the total saved: 3000 bytes with 200 saved gives
  // "makes them 2800 bytes".
  return format("total: %zu files, %s; -b -O makes them %s: %s saved\n", total.files,
                bytes_text(total.size).c_str(), bytes_text(total.size - total.saved).c_str(),
                bytes_text(total.saved).c_str());
}

std::string json_end_with_totals(const Saving& total) {
  return format(
      "\n  ],\n  \"totals\": {\"files\": %zu, \"size\": %llu, \"optimized_size\": %llu, "
      "\"bytes_saved\": %llu}\n}\n",
      total.files, u(total.size), u(total.size - total.saved), u(total.saved));
}

std::string info_text(const InputInfo& info, Audience audience) {
  std::string text;
  {
    Writer out(&text);
    InfoReport report(out, InfoReport::Format::Text, audience);
    replay(info, report);
    out.flush();
  }
  return text;
}

std::string info_json(const InputInfo& info, Audience audience) {
  std::string json;
  {
    Writer out(&json);
    InfoReport report(out, InfoReport::Format::Json, audience);
    replay(info, report);
    out.flush();
  }
  return json;
}

std::string info_json_document(const InputInfo& info, Audience audience) {
  // The single file's JSON object, wrapped in kJsonStart and kJsonEnd.
  return cat({kJsonStart, info_json(info, audience), kJsonEnd});
}

}  // namespace zoetrix
