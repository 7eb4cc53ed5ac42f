// Merging files in memory: the header merge, the colour-table carry-over,
// what is skipped before an image, and the refusals of malformed headers.

#include <gtest/gtest.h>

#include "base/stop.h"
#include "fixtures/gif_fixture.h"
#include "io/reader.h"
#include "io/writer.h"
#include "merge/merge.h"
#include "support/messages.h"
#include "support/worked_example.h"

namespace {

using fixture::Bytes;
using fixture::kA;
using fixture::kB;
using fixture::kDefaultControl;
using fixture::kinds_of;
using Kind = zoetrix::MessageKind;
using Kinds = std::vector<Kind>;

struct Merged {
  Bytes out;
  std::vector<zoetrix::Message> warnings;
  std::optional<zoetrix::Stop> stop;
  std::size_t unread = 0;  // bytes of the last input left unread
};

// Merges the inputs in order, as the program does, and adds the trailer
// when all of them merged.
Merged merge(const std::vector<Bytes>& inputs, const zoetrix::FrameSettings& settings = {}) {
  Merged m;
  zoetrix::Writer out(&m.out);
  fixture::RecordedWarnings warnings;
  zoetrix::Merger merger(out, warnings);
  try {
    for (const Bytes& input : inputs) {
      zoetrix::Reader in(input, "f.gif");
      merger.add_file(in, settings);
      m.unread = in.buffered();
    }
    merger.finish();
  } catch (const zoetrix::Stop& s) {
    m.stop = s;
  }
  out.flush();
  m.warnings = std::move(warnings.messages);
  return m;
}

TEST(HeaderMerge, WorkedExample) {
  zoetrix::FrameSettings st;
  st.delay = 20;
  st.loop_count = 0;
  st.transparent_colour = 255 | 255 << 8;
  const Merged m = merge({kA, kB}, st);
  ASSERT_FALSE(m.stop);
  EXPECT_EQ(m.out, fixture::kHeaderA + fixture::graphic_control(0x09, 20, 1) +
                       fixture::loop_block(0) + fixture::kImageA +
                       fixture::graphic_control(0x09, 20, 3) + fixture::kImageB + ";");
  EXPECT_EQ(m.out.size(), 97u);
  // b.gif's 1x2 image stands on a.gif's 2x1 screen.
  zoetrix::Message inexact(Kind::TransparentInexact, "f.gif");
  inexact.number = {1, 255, 255, 255};
  zoetrix::Message outside(Kind::FrameOutsideScreen, "f.gif");
  outside.number = {1, 2, 0, 0, 2, 1};
  EXPECT_EQ(m.warnings, (std::vector<zoetrix::Message>{inexact, outside}));
}

fixture::Rgb grey(int v) {
  auto c = static_cast<std::uint8_t>(v);
  return {c, c, c};
}

// A GIF whose 2-pixel wide image has `pixels` (indices below 4) and is
// encoded at code size 2, on a screen one pixel wider and higher.
fixture::GifSpec small_gif(std::vector<std::uint8_t> pixels) {
  fixture::GifSpec g;
  g.width = 3;
  g.height = static_cast<std::uint16_t>(pixels.size() / 2 + 1);
  fixture::ImageSpec im;
  im.width = 2;
  im.height = static_cast<std::uint16_t>(g.height - 1);
  im.pixels = std::move(pixels);
  im.lzw.min_code_size = 2;
  g.images.push_back(im);
  return g;
}

// The image data of `gif`'s first image: minimum code size to terminator.
Bytes data_of(const fixture::GifSpec& gif) {
  const auto& im = gif.images.at(0);
  return Bytes(1, static_cast<char>(im.lzw.min_code_size)) +
         fixture::sub_blocks(fixture::lzw_encode(im.pixels, im.lzw).data, im.block_size);
}

Bytes descriptor(const fixture::ImageSpec& im, std::uint8_t packed) {
  Bytes d = "\x2C";
  for (unsigned v : {im.left, im.top, im.width, im.height}) {
    d += static_cast<char>(v & 0xFF);
    d += static_cast<char>(v >> 8);
  }
  d += static_cast<char>(packed);
  return d;
}

Bytes table(const std::vector<fixture::Rgb>& t) {
  Bytes b;
  for (auto c : t)
    b += {static_cast<char>(c.r), static_cast<char>(c.g), static_cast<char>(c.b)};
  return b;
}

TEST(HeaderMerge, ColourTablesTravelWithTheirFrames) {
  const auto g4 = fixture::palette({grey(0), grey(80), grey(160), grey(240)}, 1);
  const auto l4 = fixture::palette({{9, 0, 0}, {0, 9, 0}, {0, 0, 9}, {9, 9, 9}}, 1);
  const auto l2 = fixture::palette({{1, 2, 3}, {4, 5, 6}}, 0);

  fixture::GifSpec first = small_gif({0, 1, 2, 3});
  first.version = "87a";
  first.global_table = g4;

  fixture::GifSpec global_only = small_gif({3, 2, 1, 0});
  global_only.global_table = g4;
  global_only.images[0].left = 1;

  fixture::GifSpec with_local = small_gif({1, 1, 0, 0});
  with_local.global_table = g4;
  with_local.images[0].local_table = l2;
  with_local.images[0].interlaced = true;

  fixture::GifSpec no_table = small_gif({2, 2, 2, 2});
  no_table.images[0].top = 1;

  fixture::GifSpec first_local = small_gif({0, 3, 3, 0});
  first_local.images[0].local_table = l4;

  struct Case {
    const char* name;
    std::vector<fixture::GifSpec> inputs;
    Bytes expected;
  };
  const Bytes screen("\x03\x00\x03\x00\x81\x00\x00", 7);
  const Bytes bare_screen("\x03\x00\x03\x00\x00\x00\x00", 7);
  const Case cases[] = {
      {"a later file's global table becomes its local table",
       {first, global_only},
       "GIF89a" + screen + table(g4) + kDefaultControl + descriptor(first.images[0], 0x01) +
           data_of(first) + kDefaultControl + descriptor(global_only.images[0], 0x81) + table(g4) +
           data_of(global_only)},
      {"a later file's own local table is kept and its global table dropped",
       {first, with_local},
       "GIF89a" + screen + table(g4) + kDefaultControl + descriptor(first.images[0], 0x01) +
           data_of(first) + kDefaultControl + descriptor(with_local.images[0], 0xC0) + table(l2) +
           data_of(with_local)},
      {"a later file with no table at all gets none",
       {first, no_table},
       "GIF89a" + screen + table(g4) + kDefaultControl + descriptor(first.images[0], 0x01) +
           data_of(first) + kDefaultControl + descriptor(no_table.images[0], 0x00) +
           data_of(no_table)},
      {"the first file's local table and descriptor byte pass unchanged",
       {first_local, global_only},
       "GIF89a" + bare_screen + kDefaultControl + descriptor(first_local.images[0], 0x81) +
           table(l4) + data_of(first_local) + kDefaultControl +
           descriptor(global_only.images[0], 0x81) + table(g4) + data_of(global_only)},
      {"the same file twice",
       {global_only, global_only},
       "GIF89a" + screen + table(g4) + kDefaultControl + descriptor(global_only.images[0], 0x01) +
           data_of(global_only) + kDefaultControl + descriptor(global_only.images[0], 0x81) +
           table(g4) + data_of(global_only)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Bytes> inputs;
    for (const auto& g : c.inputs)
      inputs.push_back(fixture::make_gif(g));
    const Merged m = merge(inputs);
    ASSERT_FALSE(m.stop) << zoetrix::wording(m.stop->message);
    EXPECT_EQ(m.out, c.expected + ";");
    EXPECT_TRUE(m.warnings.empty());
  }
}

// Blocks before the first image are skipped by their structure, so the byte
// 0x2C inside one is not taken for the image separator.
TEST(HeaderMerge, SkipsWhatStandsBeforeTheImage) {
  const Bytes app(
      "\x21\xFF\x0B"
      "ANIMEXTS1.0"
      "\x03\x01\x2C\x00\x00",
      19);
  const struct {
    const char* name;
    Bytes before;
  } cases[] = {
      {"a comma in a comment", fixture::comment("one, two")},
      {"a delay of 44 in a control block", fixture::graphic_control(0x04, 44, 0x2C)},
      {"an application block", app},
      {"stray bytes", "\x01\x3B\xFE"},
      {"all of them",
       fixture::comment(",,") + "\x07" + fixture::graphic_control(0, 0x2C2C, 3) + app},
  };
  fixture::GifSpec g = small_gif({1, 0, 0, 1});
  g.global_table = fixture::palette({grey(0), grey(255)}, 0);
  const Bytes plain = merge({fixture::make_gif(g)}).out;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::GifSpec with = g;
    with.before_image = c.before;
    const Merged m = merge({fixture::make_gif(with)});
    ASSERT_FALSE(m.stop) << zoetrix::wording(m.stop->message);
    EXPECT_EQ(m.out, plain);
  }
}

// Only the first image is merged. What follows its data is looked at only
// through extension blocks, up to the next image separator or the trailer;
// a second image is warned of.
TEST(HeaderMerge, OnlyTheFirstImageIsMerged) {
  fixture::GifSpec one = small_gif({1, 0, 0, 1});
  one.global_table = fixture::palette({grey(0), grey(255)}, 0);
  one.after_images = "";
  const Bytes image = fixture::make_gif(one);
  const Bytes second = fixture::make_gif(one).substr(19);  // from its separator
  const Kinds warning = {Kind::MoreThanOneImage};
  const struct {
    const char* name;
    Bytes after;
    std::size_t looked_at;  // bytes of `after` read
    Kinds warnings;
  } cases[] = {
      {"a second image", second + ";", 1, warning},
      {"extensions, then a second image",
       fixture::comment("next") + fixture::graphic_control(0x08, 5, 0) + second + ";",
       fixture::comment("next").size() + 9, warning},
      {"the trailer", ";more bytes", 1, {}},
      {"extensions, then the trailer",
       fixture::comment("end") + ";x",
       fixture::comment("end").size() + 1,
       {}},
      {"a stray byte", "\x01" + second, 1, {}},
      {"nothing", "", 0, {}},
      {"an extension cut short", Bytes("\x21\xFE\x05") + "ab", 5, {}},
  };
  const Bytes plain = merge({image}).out;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Merged m = merge({image + c.after});
    ASSERT_FALSE(m.stop) << zoetrix::wording(m.stop->message);
    EXPECT_EQ(m.out, plain);
    EXPECT_EQ(m.unread, c.after.size() - c.looked_at);
    EXPECT_EQ(kinds_of(m.warnings), c.warnings);
  }
}

// A malformed header stops the run with one message, status 1, and no
// invented bytes: the output holds what was written before.
TEST(HeaderMerge, RefusesMalformedHeaders) {
  fixture::GifSpec g = small_gif({1, 0, 0, 1});
  g.global_table = fixture::palette({grey(0), grey(255)}, 0);
  g.images[0].local_table = fixture::palette({grey(1), grey(2)}, 0);
  const Bytes good = fixture::make_gif(g);
  // Offsets: 6 signature, 7 screen, 6 global table, 10 descriptor, 6 local table.
  constexpr Kind kEnd = Kind::UnexpectedEnd;
  const struct {
    const char* name;
    Bytes input;
    Bytes out_as_first;  // what a first file leaves on the output
    Kind message;
    Bytes frame = "";  // what a later file leaves on the output
  } cases[] = {
      {"empty", "", "", Kind::EmptyInput},
      {"cut in the signature", good.substr(0, 4), "", kEnd},
      {"not a GIF", "PNG\x0D\x0A\x1A\x0A", "", Kind::NotAGif},
      {"not a GIF, short", "GX", "", Kind::NotAGif},
      {"cut in the screen descriptor", good.substr(0, 10), "GIF89a", kEnd},
      {"cut in the global table", good.substr(0, 15), "GIF89a" + good.substr(6, 7), kEnd},
      {"no image", good.substr(0, 19) + fixture::comment("x") + ";", good.substr(0, 19),
       Kind::HoldsNoImage},
      {"no image, and no trailer", good.substr(0, 19) + fixture::comment("x"), good.substr(0, 19),
       kEnd},
      {"cut in an extension",
       good.substr(0, 19) + "\x21\xFE\x05"
                            "ab",
       good.substr(0, 19), kEnd},
      {"cut in the image descriptor", good.substr(0, 25), "GIF89a" + good.substr(6, 13), kEnd},
      {"cut in the local table", good.substr(0, 33), "GIF89a" + good.substr(6, 13), kEnd},
      {"cut after the local table", good.substr(0, 35),
       "GIF89a" + good.substr(6, 13) + kDefaultControl + good.substr(19, 16), Kind::DataCutShort,
       kDefaultControl + good.substr(19, 16)},
  };
  Bytes good_out = merge({good}).out;
  good_out.pop_back();  // the trailer
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Merged alone = merge({c.input});
    ASSERT_TRUE(alone.stop);
    EXPECT_EQ(alone.stop->message, zoetrix::Message(c.message, "f.gif"));
    EXPECT_EQ(alone.stop->status(), 1);
    EXPECT_EQ(alone.out, c.out_as_first);
    // As a later file nothing of its header is written.
    const Merged later = merge({good, c.input});
    ASSERT_TRUE(later.stop);
    EXPECT_EQ(later.stop->message, zoetrix::Message(c.message, "f.gif"));
    EXPECT_EQ(later.out, good_out + c.frame);
  }
}

}  // namespace
