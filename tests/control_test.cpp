// Frame control blocks through the real program: delay, disposal,
// transparency and looping, checked as whole output bytes.

#include <gtest/gtest.h>

#include "fixtures/gif_fixture.h"
#include "support/cli.h"
#include "support/messages.h"

namespace {

using fixture::Bytes;
using fixture::graphic_control;
using fixture::kDefaultControl;
using fixture::kHeaderA;
using fixture::kImageA;
using fixture::kImageB;
using fixture::loop_block;

using ControlBlocks = fixture::TwoFiles;
using Lines = std::vector<std::string>;
using fixture::line_of;
using Kind = zoetrix::MessageKind;

TEST_F(ControlBlocks, WorkedExample) {
  const auto r = fixture::zoetrix({"-20", "-l0", "-255,255,0", a_, b_});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kHeaderA + graphic_control(0x09, 20, 1) + loop_block(0) + kImageA +
                       graphic_control(0x09, 20, 3) + kImageB + ";");
  EXPECT_EQ(r.out.size(), 97u);
  EXPECT_EQ(r.err.rfind(fixture::kBannerStart, 0), 0u) << r.err;
  EXPECT_EQ(
      fixture::lines_after_banner(r.err),
      (Lines{"Delay: 20 (0.20 secs)", "Loops: 0", "Transparency: 255 255 0",
             "Merging " + a_ + " ...", line_of(Kind::TransparentInexact, a_, {1, 255, 255, 255}),
             "Merging " + b_ + " ...", line_of(Kind::FrameOutsideScreen, b_, {1, 2, 0, 0, 2, 1})}));
}

// Each case gives the arguments before and between the two files, and the
// blocks in front of each frame. a.gif is black and white; b.gif is red,
// green, blue and yellow. (b.gif's frame reaches outside a.gif's screen;
// that warning is checked elsewhere and left out here.)
TEST_F(ControlBlocks, OptionTable) {
  struct Case {
    const char* name;
    std::vector<std::string> before, between;
    Bytes blocks_a, blocks_b;
    Bytes messages;  // after the option echo, "Merging" lines left out
  };
  const Bytes kOutside = line_of(Kind::FrameOutsideScreen, b_, {1, 2, 0, 0, 2, 1});
  const Case cases[] = {
      {"defaults", {}, {}, kDefaultControl, kDefaultControl, ""},
      // Browsers show it as 10 hundredths: said once for the run.
      {"delay 0",
       {"-0"},
       {},
       graphic_control(0x08, 0, 0),
       graphic_control(0x08, 0, 0),
       line_of(Kind::SmallDelay, a_, {0}) + "\n"},
      {"disposal 3", {"-d3"}, {}, graphic_control(0x0C, 50, 0), graphic_control(0x0C, 50, 0), ""},
      {"disposal 3 with transparency",
       {"-d3", "-255,255,255"},
       {},
       graphic_control(0x0D, 50, 1),
       graphic_control(0x0D, 50, 3),
       line_of(Kind::TransparentInexact, b_, {3, 255, 255, 0}) + "\n"},
      {"loop forever", {"-l0"}, {}, kDefaultControl + loop_block(0), kDefaultControl, ""},
      {"loop 1000 times", {"-l1000"}, {}, kDefaultControl + loop_block(1000), kDefaultControl, ""},
      {"a loop option after the first file has no effect",
       {},
       {"-l0"},
       kDefaultControl,
       kDefaultControl,
       line_of(Kind::LoopAfterFirstFile, "-l0") + "\n"},
      {"the largest values",
       {"-65535", "-d7", "-l65535"},
       {},
       graphic_control(0x1C, 65535, 0) + loop_block(65535),
       graphic_control(0x1C, 65535, 0),
       ""},
      {"an option between files changes only the later one",
       {"-100"},
       {"-20"},
       graphic_control(0x08, 100, 0),
       graphic_control(0x08, 20, 0),
       ""},
      {"exact match in each file's own table",
       {"-0,255,0"},
       {},
       graphic_control(0x09, 50, 0),
       graphic_control(0x09, 50, 1),
       line_of(Kind::TransparentInexact, a_, {0, 0, 0, 0}) + "\n"},
      {"ties go to the lowest index",
       {"-0,0,0"},
       {},
       graphic_control(0x09, 50, 0),
       graphic_control(0x09, 50, 0),
       line_of(Kind::TransparentInexact, b_, {0, 255, 0, 0}) + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.before;
    args.push_back(a_);
    args.insert(args.end(), c.between.begin(), c.between.end());
    args.push_back(b_);
    const auto r = fixture::zoetrix(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, kHeaderA + c.blocks_a + kImageA + c.blocks_b + kImageB + ";");
    Bytes messages;
    for (const std::string& line : fixture::lines_after_banner(r.err)) {
      const bool echo = line.rfind("Merging ", 0) == 0 || line.rfind("Delay: ", 0) == 0 ||
                        line.rfind("Loops: ", 0) == 0 || line.rfind("Transparency: ", 0) == 0 ||
                        line.rfind("DisposalMode: ", 0) == 0;
      if (!echo && line != kOutside) messages += line + "\n";
    }
    EXPECT_EQ(messages, c.messages);
  }
}

// Frames whose colours are only in a local table get their control block,
// and the transparent colour is looked up in the table the frame is drawn with.
TEST_F(ControlBlocks, TransparencyUsesTheTableTheFrameIsDrawnWith) {
  const auto two = fixture::palette({{10, 10, 10}, {200, 0, 0}}, 0);
  const auto four = fixture::palette({{0, 0, 0}, {0, 0, 200}, {200, 0, 0}, {0, 200, 0}}, 1);

  fixture::GifSpec local_only;  // no global table
  local_only.width = 2;
  fixture::ImageSpec im;
  im.width = 2;
  im.pixels = {0, 1};
  im.lzw.min_code_size = 2;
  im.local_table = four;
  local_only.images.push_back(im);

  fixture::GifSpec local_over_global = local_only;  // red is at 1 globally, 2 locally
  local_over_global.global_table = two;

  fixture::GifSpec no_table = local_only;  // drawn with the output's global table
  no_table.images[0].local_table.reset();

  fixture::GifSpec first = local_only;
  first.global_table = two;
  first.images[0].local_table.reset();

  const std::string f1 = dir_.write("first.gif", fixture::make_gif(first));
  const std::string f2 = dir_.write("local.gif", fixture::make_gif(local_only));
  const std::string f3 = dir_.write("both.gif", fixture::make_gif(local_over_global));
  const std::string f4 = dir_.write("none.gif", fixture::make_gif(no_table));

  const auto r = fixture::zoetrix({"-200,0,0", f1, f2, f3, f4});
  ASSERT_EQ(r.status, 0) << r.err;
  // Frames in order: red is entry 1 of first.gif's global table, entry 2 of
  // the local tables, and entry 1 of the output's global table.
  std::vector<int> indices;
  for (std::size_t pos = r.out.find("\x21\xF9\x04"); pos != Bytes::npos;
       pos = r.out.find("\x21\xF9\x04", pos + 1)) {
    EXPECT_EQ(r.out[pos + 3], '\x09');
    indices.push_back(static_cast<unsigned char>(r.out[pos + 6]));
  }
  EXPECT_EQ(indices, (std::vector<int>{1, 2, 2, 1}));
  EXPECT_EQ(r.err.find("not matched"), Bytes::npos) << r.err;
}

TEST_F(ControlBlocks, FrameWithNoColourTableAtAll) {
  fixture::GifSpec bare;
  fixture::ImageSpec im;
  im.pixels = {0};
  im.lzw.min_code_size = 2;
  bare.images.push_back(im);
  const std::string f = dir_.write("bare.gif", fixture::make_gif(bare));
  const auto r = fixture::zoetrix({"-1,2,3", f});
  EXPECT_EQ(r.status, 0);
  const Bytes frame = fixture::make_gif(bare).substr(13);  // separator to terminator
  EXPECT_EQ(r.out, Bytes("GIF89a\x01\x00\x01\x00\x00\x00\x00", 13) + graphic_control(0x09, 50, 0) +
                       frame.substr(0, frame.size() - 1) + ";");
  EXPECT_NE(r.err.find(line_of(Kind::TransparentWithoutTable, f) + "\n"), Bytes::npos) << r.err;
}

}  // namespace
