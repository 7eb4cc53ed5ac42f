// The frame engine's check on any fuzz input (the layout of
// fixtures/merge_check.h), for the fuzz target and the robustness tests:
//
//  - the merge's output, optimised, shows what it showed (as the composer of
//    support/display.h sees both through giflib) and is no larger; fed to
//    the optimizer in small pieces, it comes out the same;
//  - each input, unoptimised, shows what it showed, or stops with a message
//    about that input; unoptimised, then optimised, it shows the same again.
//    (An input with a code that names no entry yet is only run: giflib
//    draws on past it, where browsers, and -U, stop.)
//
// Where giflib cannot read what is compared (damaged data) only the running
// is checked. Each check returns an empty string when it holds.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/input_warnings.h"
#include "base/stop.h"
#include "engine/optimize.h"
#include "engine/unoptimize.h"
#include "fixtures/merge_check.h"
#include "support/display.h"

namespace zoetrix::check {

// Screens the fuzz target composes at most: larger ones pass through.
inline constexpr std::size_t kFuzzMaxPixels = std::size_t{1} << 18;

// `gif` fed to the optimizer `piece` bytes at a time, composing screens of
// up to `max_pixels`.
inline std::string optimized(const std::string& gif, std::size_t piece,
                             std::size_t max_pixels = kFuzzMaxPixels) {
  std::string out;
  Writer writer(&out);
  Optimizer optimizer(writer, {Recomposition::Optimize, LzwEffort::Smallest, max_pixels});
  {
    Writer in(&optimizer, "the optimizer", 64);
    for (std::size_t at = 0; at < gif.size(); at += piece)
      in.write(gif.data() + at, std::min(piece, gif.size() - at));
    in.flush();
  }
  optimizer.finish();
  writer.flush();
  return out;
}

// The input unoptimised, or the stop it ended with.
struct UnoptimizedOutcome {
  std::string gif;
  std::vector<Message> warnings;
  std::optional<Message> stop;
};

inline UnoptimizedOutcome unoptimized(const Input& input) {
  struct Recorder final : WarningSink {
    std::vector<Message>* into = nullptr;
    void warn(const Message& m) override { into->push_back(m); }
  };
  UnoptimizedOutcome o;
  Recorder recorder;
  recorder.into = &o.warnings;
  InputWarnings warnings(recorder, input.name, true);
  Reader in(input.bytes, input.name);
  UnoptimizedInput source(in, warnings, true, kFuzzMaxPixels);
  std::uint8_t buf[4096];
  try {
    for (std::ptrdiff_t n; (n = source.read(buf, sizeof buf)) > 0;)
      o.gif.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
  } catch (const Stop& stop) {
    o.stop = stop.message;
  }
  warnings.flush();
  return o;
}

// Whether giflib reads `gif` and its frames' canvases stay small enough to
// compose in a fuzz run.
inline bool composable(const std::string& gif) {
  ParsedGif parsed;
  if (!parse_gif(gif, parsed).empty() || parsed.screen.size() < 4) return false;
  const auto side = [&](std::size_t i) {
    return static_cast<std::size_t>(static_cast<unsigned char>(parsed.screen[i])) |
           static_cast<std::size_t>(static_cast<unsigned char>(parsed.screen[i + 1])) << 8;
  };
  if (side(0) * side(2) * (parsed.frames.size() + 1) > (std::size_t{1} << 22)) return false;
  return fixture::shown_frames(gif).ok;
}

// `after` shows what `before` shows, when both can be composed.
inline std::string same_display(const std::string& before, const std::string& after,
                                const std::string& what) {
  if (!composable(before)) return {};
  if (std::string e = fixture::display_difference(before, after); !e.empty())
    return what + ": " + e;
  return {};
}

inline std::string check_engine_case(const std::uint8_t* data, std::size_t size) {
  const FuzzCase c = decode_fuzz_case(data, size);
  const Outcome merged = run_merge(c.inputs, c.settings, 0, c.write_buffer, c.options);
  if (!merged.stopped) {
    const std::string out = optimized(merged.out, 1 << 20);
    if (out.size() > merged.out.size()) return "-O made the merge larger";
    if (optimized(merged.out, 1 + c.read_buffer) != out) return "-O fed in pieces wrote otherwise";
    if (std::string e = same_display(merged.out, out, "-O"); !e.empty()) return e;
  }
  for (const Input& input : c.inputs) {
    const UnoptimizedOutcome u = unoptimized(input);
    if (u.stop) {
      if (!is_error(u.stop->kind) || u.stop->subject != input.name) {
        return "-U stopped on " + input.name + " with: " + wording(*u.stop);
      }
      continue;
    }
    ParsedGif parsed;
    if (std::string e = parse_gif(u.gif, parsed); !e.empty()) return "-U wrote no GIF: " + e;
    // Browsers do not decode a minimum code size outside 2 to 8 alike, and
    // neither does giflib: -U draws nothing of such a frame.
    const auto layouts = read_all_layouts(input.bytes);
    const bool decodable = std::all_of(layouts.begin(), layouts.end(), [](const Layout& l) {
      return l.min_code_size >= 2 && l.min_code_size <= 8;
    });
    // giflib draws on past a code that names no entry yet, where browsers
    // stop, and -U shows what browsers show.
    const bool damaged = std::any_of(u.warnings.begin(), u.warnings.end(), [](const Message& m) {
      return m.kind == MessageKind::DamagedCode || m.kind == MessageKind::CodeOutOfRange;
    });
    if (!decodable || damaged) continue;
    if (std::string e = same_display(input.bytes, u.gif, "-U of " + input.name); !e.empty()) {
      return e;
    }
    const std::string both = optimized(u.gif, 1 << 20);
    if (std::string e = same_display(u.gif, both, "-U -O of " + input.name); !e.empty()) return e;
  }
  return {};
}

}  // namespace zoetrix::check
