// The frame engine in memory: optimised and unoptimised animations must show
// what the original shows, at the same times, as the independent composer
// (support/display.h, over giflib) sees them; the optimised one is never
// larger.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/input_warnings.h"
#include "engine/frame_maker.h"
#include "engine/optimize.h"
#include "engine/unoptimize.h"
#include "fixtures/engine_gifs.h"
#include "fixtures/merge_check.h"
#include "support/decode.h"
#include "support/display.h"
#include "support/engine_check.h"

namespace {

using fixture::Bytes;
using zoetrix::Message;
using zoetrix::MessageKind;
namespace gifs = zoetrix::check::engine_gifs;

// Feeds `gif` to the optimizer `piece` bytes at a time, as the program
// does, whatever the size of its screen.
Bytes optimized(const Bytes& gif, std::size_t piece = 1 << 20) {
  return zoetrix::check::optimized(gif, piece, zoetrix::RecomposeOptions{}.max_pixels);
}

struct Unoptimized {
  Bytes gif;
  std::vector<Message> warnings;
};

Unoptimized unoptimized(const Bytes& gif) {
  struct Recorder final : zoetrix::WarningSink {
    std::vector<Message>* into;
    void warn(const Message& m) override { into->push_back(m); }
  };
  Unoptimized result;
  Recorder recorder;
  recorder.into = &result.warnings;
  zoetrix::InputWarnings warnings(recorder, "a.gif", true);
  zoetrix::Reader in(gif, "a.gif");
  zoetrix::UnoptimizedInput source(in, warnings, true);
  std::uint8_t buf[333];
  for (std::ptrdiff_t n; (n = source.read(buf, sizeof buf)) > 0;)
    result.gif.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
  warnings.flush();
  return result;
}

TEST(Engine, OptimizedShowsTheSameInFewerBytes) {
  for (const gifs::Case& c : gifs::cases()) {
    SCOPED_TRACE(c.name);
    const Bytes out = optimized(c.gif);
    EXPECT_EQ(fixture::display_difference(c.gif, out), "");
    EXPECT_LE(out.size(), c.gif.size());
    // Fed a byte at a time, it writes the same.
    EXPECT_EQ(optimized(c.gif, 1), out);
  }
}

TEST(Engine, UnoptimizedShowsEachMomentWhole) {
  for (const gifs::Case& c : gifs::cases()) {
    SCOPED_TRACE(c.name);
    const Unoptimized u = unoptimized(c.gif);
    EXPECT_EQ(fixture::display_difference(c.gif, u.gif), "");
    const fixture::DecodedGif in = fixture::decode_gif(c.gif);
    const fixture::DecodedGif out = fixture::decode_gif(u.gif);
    ASSERT_TRUE(out.ok) << out.error;
    ASSERT_EQ(out.frames.size(), in.frames.size());
    const bool too_colourful = std::string(c.name) == "more than 256 colours at once";
    for (std::size_t i = 0; i < out.frames.size(); ++i) {
      SCOPED_TRACE(i);
      const fixture::DecodedFrame& f = out.frames[i];
      EXPECT_EQ(f.delay, in.frames[i].delay);
      if (too_colourful && i == 1) continue;  // kept as it was drawn
      EXPECT_EQ((std::vector<int>{f.left, f.top, f.width, f.height}),
                (std::vector<int>{0, 0, out.width, out.height}));
      // The frame before one kept as it was drawn stays under it.
      EXPECT_EQ(f.disposal, too_colourful && i == 0 ? 1 : 2);
    }
    std::vector<Message> expected;
    if (too_colourful) {
      Message m{MessageKind::TooManyColoursToUnoptimize, "a.gif"};
      m.frame = 1;
      expected.push_back(m);
    }
    EXPECT_EQ(u.warnings, expected);
    // Unoptimised, then optimised: the same again.
    EXPECT_EQ(fixture::display_difference(c.gif, optimized(u.gif)), "");
  }
}

// The frames of the optimised `gif`: place, size and delay of each.
std::vector<std::vector<int>> frames_of(const Bytes& gif) {
  const fixture::DecodedGif d = fixture::decode_gif(gif);
  std::vector<std::vector<int>> frames;
  for (const fixture::DecodedFrame& f : d.frames)
    frames.push_back({f.left, f.top, f.width, f.height, f.delay});
  return frames;
}

Bytes case_named(const char* name) {
  for (const gifs::Case& c : gifs::cases()) {
    if (std::string(c.name) == name) return c.gif;
  }
  ADD_FAILURE() << "no case " << name;
  return {};
}

TEST(Engine, OptimizedFramesCoverWhatChanged) {
  // A changed pixel is a frame of one pixel; changing both back, the
  // second is put back by its disposal (3) and the first drawn again.
  const Bytes pixels = optimized(case_named("one pixel changes"));
  EXPECT_EQ(frames_of(pixels),
            (std::vector<std::vector<int>>{
                {0, 0, 24, 16, 10}, {5, 7, 1, 1, 10}, {20, 3, 1, 1, 10}, {5, 7, 1, 1, 10}}));
  EXPECT_EQ(fixture::decode_gif(pixels).frames[2].disposal, 3);
  // Repeats fold into the frame before when both delays are 2 or more and
  // their sum fits; else they stay, as one pixel left as it was.
  const auto identical = frames_of(optimized(case_named("identical frames")));
  std::vector<int> delays;
  for (const auto& f : identical)
    delays.push_back(f[4]);
  EXPECT_EQ(delays, (std::vector<int>{30, 0, 0, 30, 40000, 30010}));
  EXPECT_EQ(identical[1][2] * identical[1][3], 20 * 12);
  EXPECT_EQ(std::vector<int>(identical[2].begin(), identical[2].begin() + 4),
            (std::vector<int>{0, 0, 1, 1}));
}

TEST(Engine, OptimizedLeavesOutALocalTableEqualToTheGlobalOne) {
  const Bytes out = optimized(case_named("local tables"));
  zoetrix::check::ParsedGif parsed;
  ASSERT_EQ(zoetrix::check::parse_gif(out, parsed), "");
  ASSERT_EQ(parsed.frames.size(), 4U);
  EXPECT_EQ(parsed.frames[2].local_table, "");
}

// An animation whose second frame's data ends after 25 of its 60 pixels,
// and a third frame that shows what browsers show then: the pixels the
// second did not reach are the first's.
Bytes with_damaged_frame() {
  const gifs::Frame a = gifs::picture(0, 0, 20, 12, 16, 1);
  gifs::Frame b = gifs::picture(4, 3, 10, 6, 16, 4);
  gifs::Frame c = a;
  for (std::size_t k = 0; k < 25; ++k)
    c.pixels[(3 + k / 10) * 20 + 4 + k % 10] = b.pixels[k];
  Bytes gif = gifs::animation(20, 12, gifs::colours(16, 1), {a, b, c});
  zoetrix::check::ParsedGif parsed;
  zoetrix::check::parse_gif(gif, parsed);
  const std::string& data = parsed.frames[1].data;
  const std::vector<std::uint8_t> reached(b.pixels.begin(), b.pixels.begin() + 25);
  const Bytes cut = data.substr(0, 1) +
                    fixture::sub_blocks(fixture::lzw_encode(reached, {.min_code_size = 4}).data);
  gif.replace(gif.find(data), data.size(), cut);
  return gif;
}

TEST(Engine, ADamagedFrameKeepsItsBytesAndNothingReliesOnIt) {
  const Bytes gif = with_damaged_frame();
  const Bytes out = optimized(gif);
  zoetrix::check::ParsedGif in, parsed;
  ASSERT_EQ(zoetrix::check::parse_gif(gif, in), "");
  ASSERT_EQ(zoetrix::check::parse_gif(out, parsed), "");
  // Other viewers may draw the pixels the damaged frame did not reach: the
  // frame after it is kept, though browsers show nothing new there.
  ASSERT_EQ(parsed.frames.size(), 3U);
  EXPECT_EQ(parsed.frames[1].descriptor, in.frames[1].descriptor);
  EXPECT_EQ(parsed.frames[1].data, in.frames[1].data);
}

// A frame's indices encoded again have a known length, without encoding
// them, only where they are the indices encoded last with each colour
// numbered one other way throughout.
TEST(Engine, DataLengthKnownOnlyForTheSameColoursNumberedAgain) {
  using zoetrix::LzwEffort;
  zoetrix::FrameScratch scratch;
  scratch.last = {{0, 1, 1, 2, 0}, 2, LzwEffort::Smallest, 17};
  struct Case {
    const char* name;
    std::vector<std::uint8_t> indices;
    int code_size = 2;
    LzwEffort effort = LzwEffort::Smallest;
    bool known = false;
  };
  const Case cases[] = {
      {"the same", {0, 1, 1, 2, 0}, 2, LzwEffort::Smallest, true},
      {"numbered again", {3, 0, 0, 1, 3}, 2, LzwEffort::Smallest, true},
      {"two colours one", {0, 1, 1, 0, 0}},
      {"one colour two", {0, 1, 3, 2, 0}},
      {"fewer", {0, 1, 1, 2}},
      {"another code size", {0, 1, 1, 2, 0}, 3},
      {"another effort", {0, 1, 1, 2, 0}, 2, LzwEffort::Greedy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::size_t> size =
        zoetrix::known_data_size(scratch, c.indices, c.code_size, c.effort);
    EXPECT_EQ(size, c.known ? std::optional<std::size_t>(17) : std::nullopt);
  }
}

}  // namespace
