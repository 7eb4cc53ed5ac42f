#include "inspect/info_report.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "base/format.h"

namespace zoetrix {
namespace {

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
  return "";
}

std::string hex_colour(const std::array<std::uint8_t, 3>& rgb) {
  return format("#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
}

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
      q += format("\\x%02x", c);
    }
  }
  return q + "\"";
}

std::string screen_text(const InputInfo& info) {
  if (!info.screen) return format("%s:\n", info.name.c_str());
  const Screen& s = *info.screen;
  std::string text = format("%s: GIF%.3s, screen %ux%u, %zu frame%s, %llu bytes\n",
                            info.name.c_str(), s.version.data(), s.size().width, s.size().height,
                            info.frames.size(), info.frames.size() == 1 ? "" : "s", u(info.size));
  text += s.global_table.entries > 0
              ? format("  global colour table of %d colours", s.global_table.entries)
              : std::string("  no global colour table");
  text += format(", background colour %u", s.descriptor[5]);
  if (s.descriptor[6] != 0) text += format(", aspect ratio byte %u", s.descriptor[6]);
  text += "\n";
  if (!info.loop_count) return text + "  no loop count: plays once\n";
  if (*info.loop_count == 0) return text + "  loop count 0: loops for ever\n";
  return text + format("  loop count %d\n", *info.loop_count);
}

std::string extension_text(const ExtensionInfo& x) {
  if (x.label == 0xFE) {
    constexpr std::size_t kShown = 200;
    return format("  comment at byte %llu: %s%s\n", u(x.offset),
                  quoted(std::string_view(x.text).substr(0, kShown)).c_str(),
                  x.text.size() > kShown ? " ..." : "");
  }
  std::string text = format("  %s extension", extension_name(x.label));
  if (x.label == 0xFF) text += cat({" ", quoted(x.text)});
  if (x.label != 0xFF && x.label != 0x01) text += format(" (label 0x%02X)", x.label);
  return text + format(" at byte %llu, %llu bytes\n", u(x.offset), u(x.bytes));
}

std::string control_text(const FrameInfo& f) {
  if (!f.control) return "no control block";
  const FrameControl& c = *f.control;
  std::string text = format("delay %d.%02d s, disposal %d (%s)", c.delay / 100, c.delay % 100,
                            c.disposal, disposal_name(c.disposal));
  if (c.transparent) {
    text += format(", transparent %u", *c.transparent);
    if (f.transparent_colour) text += cat({" (", hex_colour(*f.transparent_colour), ")"});
  }
  return text;
}

std::string data_text(const FrameInfo& f) {
  std::string text;
  switch (f.end) {
    case DataEnd::EndCode:
      text = f.complete() ? "complete" : "damaged";
      break;
    case DataEnd::Terminator:
      text = format("ends before its end code, at byte %llu", u(f.end_at - 1));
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
  if (f.code_size >= 0) text += format("; code size %d", f.code_size);
  return text + format("; %llu bytes; %s\n", u(f.data_bytes), data_text(f).c_str());
}

// ------------------------------------------------------------------ JSON

// The length of the UTF-8 character that begins `text`, or 0 when it does
// not begin with one (a stray byte, an overlong form, a surrogate).
std::size_t utf8_length(std::string_view text) {
  const auto at = [&](std::size_t i) {
    return i < text.size() ? static_cast<unsigned char>(text[i]) : 0U;
  };
  const unsigned c = at(0);
  const std::size_t n = c >= 0xC2 && c <= 0xDF   ? 2
                        : c >= 0xE0 && c <= 0xEF ? 3
                        : c >= 0xF0 && c <= 0xF4 ? 4
                                                 : 0;
  // The second byte's range narrows for E0, ED, F0 and F4.
  const unsigned low = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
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
    i += std::max<std::size_t>(n, 1);
  }
  return q + "\"";
}

template <class T, class Show>
std::string or_null(const std::optional<T>& value, Show show) {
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
  if (items.empty()) return "[]";
  std::string text = "[";
  for (std::size_t i = 0; i < items.size(); ++i)
    text += cat({i == 0 ? "\n" : ",\n", items[i]});
  return text + "\n      ]";
}

std::string extensions_json(const InputInfo& info, bool comments) {
  std::vector<std::string> items;
  for (const ExtensionInfo& x : info.extensions) {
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
      "\"damaged_code_at\": %s}",
      f.cut_after_end_code ? "true" : "false", or_null(f.out_of_range_at, number).c_str(),
      or_null(f.damaged_at, number).c_str());
  return text;
}

std::string problems_json(const InputInfo& info, Audience audience) {
  std::vector<std::string> items;
  for (const Message& m : info.problems) {
    std::string words = wording(m, audience);
    words.pop_back();
    items.push_back(
        format("        {\"kind\": \"%s\", \"frame\": %s, \"damage\": %s, \"message\": %s}",
               kind_name(m.kind), m.frame ? format("%zu", *m.frame).c_str() : "null",
               is_damage(m.kind) ? "true" : "false", json_string(words).c_str()));
  }
  return json_array(items);
}

}  // namespace

std::string info_text(const InputInfo& info, Audience audience) {
  std::string text = screen_text(info);
  // Each extension stands before the frame it comes before.
  auto x = info.extensions.begin();
  for (std::size_t i = 0; i <= info.frames.size(); ++i) {
    for (; x != info.extensions.end() && x->before_frame == i; ++x)
      text += extension_text(*x);
    if (i < info.frames.size()) text += frame_text(info.frames[i], i);
  }
  if (info.after_trailer > 0)
    text += format("  %llu bytes after the trailer\n", u(info.after_trailer));
  for (const Message& m : info.problems)
    text += cat({is_damage(m.kind) ? "  damage: " : "  note: ", wording(m, audience)});
  return text;
}

std::string info_json(const InputInfo& info, Audience audience) {
  const std::string version = or_null(info.screen, [](const Screen& s) {
    return json_string(std::string_view(s.version.data(), s.version.size()));
  });
  std::vector<std::string> frames;
  for (std::size_t i = 0; i < info.frames.size(); ++i)
    frames.push_back(frame_json(info.frames[i], i));
  return cat({"    {\n      \"name\": ",
              json_string(info.name),
              ",\n",
              format("      \"size\": %llu,\n      \"damaged\": %s,\n", u(info.size),
                     info.damaged() ? "true" : "false"),
              "      \"version\": ",
              version,
              ",\n",
              "      \"screen\": ",
              screen_json(info.screen),
              ",\n",
              "      \"loop_count\": ",
              or_null(info.loop_count, [](int n) { return format("%d", n); }),
              ",\n",
              "      \"comments\": ",
              extensions_json(info, true),
              ",\n",
              "      \"extensions\": ",
              extensions_json(info, false),
              ",\n",
              "      \"frames\": ",
              json_array(frames),
              ",\n",
              format("      \"trailer\": %s,\n      \"bytes_after_trailer\": %llu,\n",
                     info.trailer ? "true" : "false", u(info.after_trailer)),
              "      \"problems\": ",
              problems_json(info, audience),
              "\n    }"});
}

std::string info_json_document(const InputInfo& info, Audience audience) {
  return cat({kJsonStart, info_json(info, audience), kJsonEnd});
}

}  // namespace zoetrix
