// The pixels an image's data draws against its width x height, through the
// real program and beside giflib: data that ends before the last pixel is
// warned of by the merge and is damage to --info, its bytes copied as they
// are; every pixel without an end code, and codes past the last pixel, are
// noted alike by both. The expected words come from a plain count of the
// pixels (fixtures/merge_check.h), independent of the program's tracker.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixtures/edit_check.h"
#include "fixtures/fixture_gifs.h"
#include "fixtures/gif_fixture.h"
#include "fixtures/info_check.h"
#include "fixtures/merge_check.h"
#include "inspect/inspect.h"
#include "io/reader.h"
#include "support/cli.h"
#include "support/decode.h"
#include "support/messages.h"

namespace {

namespace check = zoetrix::check;
using fixture::Bytes;
using fixture::json::Value;
using Kind = zoetrix::MessageKind;
using Kinds = std::vector<Kind>;

// One image of `width` x `height` whose data holds `drawn` pixels of noise
// in 64 colours, its stream closed with the end code or not.
Bytes image_gif(int width, int height, std::size_t drawn, bool end_code) {
  fixture::GifSpec g;
  g.width = static_cast<std::uint16_t>(width);
  g.height = static_cast<std::uint16_t>(height);
  g.global_table = check::gifs::colours(64, 5);
  fixture::ImageSpec im;
  im.width = g.width;
  im.height = g.height;
  im.pixels = check::gifs::noise(drawn, 64, 11);
  im.lzw.min_code_size = 6;
  im.lzw.end_code = end_code;
  g.images = {im, im};  // two frames alike
  return fixture::make_gif(g);
}

// The words of `messages`, one line each.
std::string words(const std::vector<zoetrix::Message>& messages) {
  std::string text;
  for (const zoetrix::Message& m : messages)
    text += zoetrix::wording(m);
  return text;
}

// Each row's image, merged and inspected: the merge copies the data byte for
// byte and warns as a plain count of the pixels says; --info gives the same
// problems, as damage only where pixels are missing, and giflib decodes the
// image whole exactly where none are.
TEST(Pixels, ShortAndLongImagesThroughTheProgram) {
  const struct {
    const char* name;
    int width, height;
    std::size_t drawn;
    bool end_code;
    Kinds kinds;
  } cases[] = {
      {"a whole image", 8, 6, 48, true, {}},
      {"its last row missing", 8, 6, 40, true, {Kind::ImageCutShort}},
      {"ends at its terminator before its last pixel", 8, 6, 40, false, {Kind::ImageCutShort}},
      {"every pixel and no end code", 8, 6, 48, false, {Kind::DataEndsBeforeEndCode}},
      {"a row more than the image", 8, 6, 56, true, {Kind::PixelsPastEnd}},
      {"a large image one pixel short", 300, 200, 59999, true, {Kind::ImageCutShort}},
      {"a large image one pixel long", 300, 200, 60001, true, {Kind::PixelsPastEnd}},
      {"a large image with half its pixels", 300, 200, 30000, true, {Kind::ImageCutShort}},
  };
  fixture::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes gif = image_gif(c.width, c.height, c.drawn, c.end_code);
    const std::string file = dir.write("image.gif", gif);
    const std::vector<check::Layout> layouts = check::read_all_layouts(gif);
    ASSERT_EQ(layouts.size(), 2u);
    const std::optional<check::PixelCount> count = check::count_pixels(layouts[0]);
    ASSERT_TRUE(count);
    ASSERT_EQ(count->pixels, c.drawn);
    std::vector<zoetrix::Message> first = check::pixel_warnings(file, layouts[0], *count);
    ASSERT_EQ(fixture::kinds_of(first), c.kinds);
    const bool cut_short = c.drawn < static_cast<std::size_t>(c.width * c.height);

    const auto merged = fixture::zoetrix({"-q", file});
    EXPECT_EQ(merged.status, 0);
    EXPECT_EQ(
        merged.err,
        words(first) +
            (layouts[0].more_images ? fixture::line_of(Kind::MoreThanOneImage, file) + "\n" : ""));
    check::ParsedGif out;
    ASSERT_EQ(check::parse_gif(merged.out, out), "");
    EXPECT_TRUE(out.frames.at(0).data == layouts[0].data) << "the data is not copied as it is";

    // Merging both frames, the same words once, for the first frame, with
    // the other counted.
    const auto both = fixture::zoetrix({"-q", "-a", file});
    std::vector<zoetrix::Message> said = first;
    for (zoetrix::Message& m : said) {
      m.frame = 0;
      m.more_frames = 1;
    }
    EXPECT_EQ(both.err, words(said));

    const auto info = fixture::zoetrix({"--info=json", file});
    EXPECT_EQ(info.status, cut_short ? 1 : 0);
    EXPECT_EQ(info.err, cut_short ? words(said) : "");
    Value doc;
    ASSERT_EQ(fixture::info::check_json_text(info.out, &doc), "");
    const Value& f = doc["files"][0];
    EXPECT_EQ(fixture::info::check_frames_against(f, gif), "");
    EXPECT_EQ(f["damaged"].boolean, cut_short);
    EXPECT_EQ(f["frames"][0]["complete"].boolean, !cut_short);
    ASSERT_EQ(f["problems"].items.size(), 2 * c.kinds.size());
    for (std::size_t i = 0; i < c.kinds.size(); ++i) {
      EXPECT_EQ(f["problems"][i]["kind"].text, zoetrix::kind_name(c.kinds[i]));
      EXPECT_EQ(f["problems"][i]["damage"].boolean, cut_short);
    }

    EXPECT_EQ(fixture::decode_gif(gif).ok, !cut_short) << fixture::decode_gif(gif).error;
  }
}

// Every byte of a real file's image data changed, one at a time: where
// --info finds the image cut short giflib cannot decode it whole, where it
// finds no damage giflib decodes it, and --info and the merge of every
// frame name the same problems.
TEST(Pixels, OneByteChangesOfARealFile) {
  const Bytes original =
      fixture::read_file(std::string(ZOETRIX_SOURCE_DIR) + "/examples/frames/frame01.gif");
  const check::Layout layout = check::read_layout(original);
  ASSERT_EQ(layout.fault, check::Fault::None);
  std::size_t cut_short = 0;
  Bytes first_cut;
  for (std::size_t at = layout.data_begin + 1; at + 1 < layout.data_end; ++at) {
    for (const int flip : {0x01, 0x30, 0xFF}) {
      Bytes changed = original;
      changed[at] = static_cast<char>(changed[at] ^ flip);
      SCOPED_TRACE(testing::Message() << "byte " << at << " ^ " << flip);
      zoetrix::Reader in(changed, "changed.gif");
      const zoetrix::InputInfo info = zoetrix::inspect(in);
      const bool short_image =
          std::any_of(info.problems.begin(), info.problems.end(),
                      [](const zoetrix::Message& m) { return m.kind == Kind::ImageCutShort; });
      const fixture::DecodedGif decoded = fixture::decode_gif(changed);
      if (short_image) {
        EXPECT_FALSE(decoded.ok);
        if (cut_short++ == 0) first_cut = changed;
      }
      if (!info.damaged()) {
        EXPECT_TRUE(decoded.ok) << decoded.error;
      }
      ASSERT_EQ(check::check_info({"changed.gif", changed}), "");
    }
  }
  // The sweep meets images cut short, and the program says so.
  ASSERT_GT(cut_short, 0u);
  fixture::TempDir dir;
  const std::string file = dir.write("changed.gif", first_cut);
  const auto merged = fixture::zoetrix({"-q", file});
  EXPECT_EQ(merged.status, 0);
  EXPECT_NE(merged.err.find("decoders will show the image cut short"), std::string::npos)
      << merged.err;
  EXPECT_EQ(fixture::zoetrix({"--info", file}).status, 1);
}

}  // namespace
