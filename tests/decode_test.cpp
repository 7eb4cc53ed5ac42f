// An independent decoder's view: giflib reads the merged output as an
// animation whose frames are the inputs' first images, pixel for pixel, with
// the delay, disposal, transparency and loop count that were asked for.

#include <gtest/gtest.h>

#include "fixtures/gif_fixture.h"
#include "support/decode.h"
#include "support/run.h"

namespace {

using fixture::Rgb;

std::vector<Rgb> colours(int n, int seed) {
  std::vector<Rgb> t;
  for (int i = 0; i < n; ++i) {
    t.push_back({static_cast<std::uint8_t>(i * 37 + seed),
                 static_cast<std::uint8_t>(i * 11 + seed * 3), static_cast<std::uint8_t>(255 - i)});
  }
  return t;
}

// Inputs of many kinds, as encoders write them.
std::vector<fixture::GifSpec> inputs() {
  std::vector<fixture::GifSpec> v;
  auto image = [](int w, int h, int bits, int phase) {
    fixture::ImageSpec im;
    im.width = static_cast<std::uint16_t>(w);
    im.height = static_cast<std::uint16_t>(h);
    im.pixels = fixture::picture(w, h, 1 << bits, phase);
    im.lzw.min_code_size = std::max(2, bits);
    return im;
  };
  {  // GIF87a, global table of 256 colours
    fixture::GifSpec g;
    g.version = "87a";
    g.width = 64;
    g.height = 48;
    g.global_table = colours(256, 1);
    g.images.push_back(image(64, 48, 8, 0));
    v.push_back(g);
  }
  {  // GIF89a, global and local tables, extension blocks before the image
    fixture::GifSpec g;
    g.width = 40;
    g.height = 30;
    g.global_table = colours(16, 2);
    g.before_image = fixture::comment("made, by hand") + fixture::graphic_control(0x05, 44, 3) +
                     fixture::loop_block(5);
    auto im = image(30, 20, 5, 1);
    im.left = 5;
    im.top = 7;
    im.local_table = colours(32, 3);
    g.images.push_back(im);
    v.push_back(g);
  }
  {  // interlaced, global table only, small sub-blocks and an early clear
    fixture::GifSpec g;
    g.width = 50;
    g.height = 41;
    g.global_table = colours(8, 4);
    auto im = image(50, 41, 3, 2);
    im.interlaced = true;
    im.block_size = 17;
    im.lzw.table_limit = 300;
    g.images.push_back(im);
    v.push_back(g);
  }
  {  // only a local table, several images (only the first is taken)
    fixture::GifSpec g;
    g.width = 33;
    g.height = 33;
    auto im = image(33, 33, 2, 3);
    im.local_table = colours(4, 5);
    g.images.push_back(im);
    g.images.push_back(image(10, 10, 2, 4));
    v.push_back(g);
  }
  {  // a large one whose table fills and is cleared late
    fixture::GifSpec g;
    g.width = 300;
    g.height = 200;
    g.global_table = colours(128, 6);
    auto im = image(300, 200, 7, 5);
    im.lzw.deferred = true;
    im.lzw.deferred_codes = 100;
    g.images.push_back(im);
    v.push_back(g);
  }
  return v;
}

TEST(Decoder, FramesAreTheInputsFirstImages) {
  fixture::TempDir dir;
  std::vector<std::string> args = {"-7", "-d1", "-l3"};
  std::vector<fixture::DecodedFrame> expected;
  int n = 0;
  for (const auto& g : inputs()) {
    const std::string bytes = fixture::make_gif(g);
    const auto d = fixture::decode_gif(bytes);
    ASSERT_TRUE(d.ok) << d.error;
    expected.push_back(d.frames.at(0));
    args.push_back(dir.write("in" + std::to_string(n++) + ".gif", bytes));
  }
  const auto r = fixture::zoetrix(args);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto out = fixture::decode_gif(r.out);
  ASSERT_TRUE(out.ok) << out.error;
  EXPECT_EQ(out.width, 64);
  EXPECT_EQ(out.height, 48);
  EXPECT_EQ(out.loop_count, 3);
  ASSERT_EQ(out.frames.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& f = out.frames[i];
    EXPECT_EQ(f.left, expected[i].left);
    EXPECT_EQ(f.top, expected[i].top);
    EXPECT_EQ(f.width, expected[i].width);
    EXPECT_EQ(f.height, expected[i].height);
    EXPECT_EQ(f.interlaced, expected[i].interlaced);
    EXPECT_EQ(f.indices, expected[i].indices);
    EXPECT_EQ(f.rgb, expected[i].rgb);
    EXPECT_TRUE(f.has_control);
    EXPECT_EQ(f.delay, 7);
    EXPECT_EQ(f.disposal, 1);
    // No transparency option: the input's own transparent index stays.
    EXPECT_EQ(f.transparent, expected[i].transparent);
  }
  EXPECT_EQ(out.frames[1].transparent, 3);
}

// A 4x1 image of the four colours of `table`, its global colour table.
fixture::GifSpec four_pixels(std::vector<Rgb> table) {
  fixture::GifSpec g;
  g.width = 4;
  g.global_table = fixture::palette(std::move(table), 1);
  fixture::ImageSpec im;
  im.width = 4;
  im.pixels = {0, 1, 2, 3};
  im.lzw.min_code_size = 2;
  g.images.push_back(im);
  return g;
}

// Transparency as a decoder sees it, for a frame with a global table and
// for one whose colours are only in a local table.
TEST(Decoder, TransparentIndexAndLoopCount) {
  fixture::TempDir dir;
  const fixture::GifSpec global = four_pixels({{0, 0, 0}, {1, 2, 3}, {9, 9, 9}, {1, 2, 3}});
  fixture::GifSpec local = global;
  local.global_table.reset();
  local.images[0].local_table = fixture::palette({{5, 5, 5}, {7, 7, 7}, {1, 2, 3}, {0, 0, 0}}, 1);

  const auto r = fixture::zoetrix({"-l0", "-d3", "-1,2,3", "-300",
                                   dir.write("g.gif", fixture::make_gif(global)), "-d0", "-0",
                                   dir.write("l.gif", fixture::make_gif(local))});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto out = fixture::decode_gif(r.out);
  ASSERT_TRUE(out.ok) << out.error;
  EXPECT_EQ(out.loop_count, 0);
  ASSERT_EQ(out.frames.size(), 2u);
  EXPECT_EQ(out.frames[0].transparent, 1);
  EXPECT_EQ(out.frames[0].disposal, 3);
  EXPECT_EQ(out.frames[0].delay, 300);
  EXPECT_EQ(out.frames[1].transparent, 2);
  EXPECT_EQ(out.frames[1].disposal, 0);
  EXPECT_EQ(out.frames[1].delay, 0);
}

// Without a transparency option a frame keeps the transparent index of the
// last graphic control block before its input's first image; delay and
// disposal still come from the options. With the option, the option decides.
TEST(Decoder, InputTransparencyIsKept) {
  fixture::TempDir dir;
  const fixture::GifSpec g = four_pixels({{0, 0, 0}, {1, 2, 3}, {9, 9, 9}, {250, 0, 0}});
  const struct {
    const char* name;
    fixture::Bytes before_image;
    std::vector<std::string> options;
    int transparent;
  } cases[] = {
      {"marked index kept", fixture::graphic_control(0x09, 10, 2), {}, 2},
      {"the last control block counts",
       fixture::graphic_control(0x01, 0, 1) + fixture::comment("x") +
           fixture::graphic_control(0x01, 0, 3),
       {},
       3},
      {"a last block without transparency means none",
       fixture::graphic_control(0x01, 0, 1) + fixture::graphic_control(0x00, 0, 2),
       {},
       -1},
      {"no control block, no transparency", "", {}, -1},
      {"the option decides", fixture::graphic_control(0x09, 10, 2), {"-1,2,3"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::GifSpec input = g;
    input.before_image = c.before_image;
    std::vector<std::string> args = {"-25", "-d1"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(dir.write("in.gif", fixture::make_gif(input)));
    const auto r = fixture::zoetrix(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto out = fixture::decode_gif(r.out);
    ASSERT_TRUE(out.ok) << out.error;
    ASSERT_EQ(out.frames.size(), 1u);
    EXPECT_EQ(out.frames[0].transparent, c.transparent);
    EXPECT_EQ(out.frames[0].delay, 25);
    EXPECT_EQ(out.frames[0].disposal, 1);
  }
}

}  // namespace
