// The LZW encoder: its image data compared whole with the test encoder's,
// and decoded by giflib back to every index.

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "fixtures/gif_fixture.h"
#include "gif/lzw_encoder.h"
#include "support/decode.h"
#include "support/track.h"

namespace {

using fixture::Bytes;
using Pixels = std::vector<std::uint8_t>;
using zoetrix::LzwEffort;

Pixels noise(std::size_t n, int colours, unsigned seed) {
  std::mt19937 rng(seed);
  Pixels px(n);
  for (auto& p : px)
    p = static_cast<std::uint8_t>(rng() % static_cast<unsigned>(colours));
  return px;
}

// Runs of 1 to 40 pixels of random colours: strings of every length.
Pixels runs(std::size_t n, int colours, unsigned seed) {
  std::mt19937 rng(seed);
  Pixels px;
  while (px.size() < n) {
    px.insert(px.end(), std::min<std::size_t>(rng() % 40 + 1, n - px.size()),
              static_cast<std::uint8_t>(rng() % static_cast<unsigned>(colours)));
  }
  return px;
}

// A grid of 8x8 tiles, each one of `kinds` random tiles of `colours`
// colours: much repetition, as on a screen of text.
Pixels tiles(std::size_t width, std::size_t height, int kinds, int colours, unsigned seed) {
  std::mt19937 rng(seed);
  const Pixels patterns = noise(static_cast<std::size_t>(kinds) * 64, colours, seed + 1);
  Pixels px(width * height);
  std::vector<int> row_kinds(width / 8);
  for (std::size_t y = 0; y < height; ++y) {
    if (y % 8 == 0) {
      for (int& k : row_kinds)
        k = static_cast<int>(rng() % static_cast<unsigned>(kinds));
    }
    for (std::size_t x = 0; x < width; ++x) {
      px[y * width + x] =
          patterns[static_cast<std::size_t>(row_kinds[x / 8]) * 64 + (y % 8) * 8 + x % 8];
    }
  }
  return px;
}

Pixels joined(Pixels a, const Pixels& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

void put16(Bytes& b, std::size_t v) {
  b.push_back(static_cast<char>(v & 0xFF));
  b.push_back(static_cast<char>((v >> 8) & 0xFF));
}

// A GIF of one image of `width` x `height` whose image data is `data`, with a
// global table of `colours` entries.
Bytes gif_of(const Bytes& data, std::size_t width, std::size_t height, std::size_t colours) {
  fixture::GifSpec gif;
  gif.width = static_cast<std::uint16_t>(width);
  gif.height = static_cast<std::uint16_t>(height);
  gif.global_table = fixture::palette({}, fixture::size_field(colours));
  Bytes image = "\x2C";
  put16(image, 0);
  put16(image, 0);
  put16(image, width);
  put16(image, height);
  image.push_back('\0');
  gif.after_images = image + data + ";";
  return fixture::make_gif(gif);
}

struct GreedyCase {
  const char* name;
  int min_code_size;
  std::size_t colours;  // of the colour table
  Pixels pixels;
  std::size_t width;          // height is the pixels' count over it
  bool ends_a_block = false;  // the codes fill their last sub-block exactly
};

std::vector<GreedyCase> greedy_cases() {
  std::vector<GreedyCase> cases = {
      {"no pixels", 2, 4, {}, 0},
      {"one pixel", 2, 4, {3}, 1},
      {"one pixel of 8 bits", 8, 256, {255}, 1},
      {"1-bit data at code size 2", 2, 2, noise(20000, 2, 1), 200},
      {"one colour, many times over the full table", 2, 4, Pixels(9000000, 1), 3000},
      {"one colour at code size 8", 8, 256, Pixels(400000, 200), 400},
      {"runs, the table filling many times", 8, 256, runs(300000, 256, 2), 600},
      {"codes ending a sub-block, code size 2", 2, 4, noise(804, 4, 42), 804, true},
      {"codes ending a sub-block, code size 8", 8, 256, noise(224, 256, 42), 224, true},
      {"codes ending a second sub-block", 8, 256, noise(433, 256, 42), 433, true},
  };
  for (int size = 2; size <= 8; ++size) {
    cases.push_back({"noise", size, std::size_t{1} << size,
                     noise(30000, 1 << size, static_cast<unsigned>(size)), 300});
  }
  return cases;
}

// Greedy image data is what the test encoder makes with a clear as soon as
// the full table has no room, byte for byte, and decodes to every index.
TEST(LzwEncoder, GreedyMatchesTheTestEncoderAndDecodes) {
  for (const GreedyCase& c : greedy_cases()) {
    SCOPED_TRACE(testing::Message() << c.name << ", minimum code size " << c.min_code_size);
    fixture::LzwOptions options;
    options.min_code_size = c.min_code_size;
    const Bytes codes = fixture::lzw_encode(c.pixels, options).data;
    if (c.ends_a_block) {
      ASSERT_EQ(codes.size() % 255, 0u);
    }
    const Bytes before = "bytes already there";
    std::string out = before;
    zoetrix::encode_image_data(c.pixels, c.min_code_size, LzwEffort::Greedy, out);
    ASSERT_EQ(out, before + static_cast<char>(c.min_code_size) + fixture::sub_blocks(codes));

    if (c.pixels.empty()) continue;  // giflib reads no image without pixels
    const Bytes data = out.substr(before.size());
    const auto decoded =
        fixture::decode_gif(gif_of(data, c.width, c.pixels.size() / c.width, c.colours));
    ASSERT_TRUE(decoded.ok) << decoded.error;
    ASSERT_EQ(decoded.frames.size(), 1u);
    EXPECT_TRUE(decoded.frames[0].indices == c.pixels);
  }
}

// What the codes of a stream do with a full table, as a decoder reads them.
struct FullTableUse {
  std::size_t codes_kept = 0;  // codes read with a full table, which define nothing
  std::size_t clears = 0;      // clear codes after such codes
};

FullTableUse full_table_use(const std::vector<zoetrix::TracedCode>& codes, int min_code_size) {
  const std::uint32_t clear = 1u << min_code_size, end = clear + 1;
  FullTableUse use;
  std::uint32_t defined = 0;  // entries defined since the last clear
  bool first = true, kept = false;
  for (const zoetrix::TracedCode& c : codes) {
    if (c.code == clear) {
      if (kept) ++use.clears;
      defined = 0;
      first = true;
      kept = false;
    } else if (c.code != end && !std::exchange(first, false)) {
      if (clear + 2 + defined < 4096) {
        ++defined;
      } else {
        ++use.codes_kept;
        kept = true;
      }
    }
  }
  return use;
}

enum class FullTable { Any, Kept, KeptThenCleared };

struct SmallestCase {
  const char* name;
  int min_code_size;
  std::size_t colours;
  Pixels pixels;
  std::size_t width;
  FullTable full_table = FullTable::Any;
  bool smaller_than_greedy = false;
};

std::vector<SmallestCase> smallest_cases() {
  const Pixels screen = tiles(640, 480, 24, 16, 5);
  std::vector<SmallestCase> cases = {
      {"one pixel", 2, 4, {3}, 1},
      {"1-bit data at code size 2", 2, 2, noise(20000, 2, 1), 200},
      {"one colour, a full table kept to the end", 2, 4, Pixels(9000000, 1), 3000, FullTable::Kept,
       true},
      {"runs, the table filling many times", 8, 256, runs(300000, 256, 2), 600},
      {"tiles, a full table kept", 4, 16, screen, 640, FullTable::Kept, true},
      {"tiles, then noise after a clear", 4, 16, joined(screen, noise(640 * 160, 16, 3)), 640,
       FullTable::KeptThenCleared, true},
  };
  for (int size = 2; size <= 8; ++size) {
    cases.push_back({"noise", size, std::size_t{1} << size,
                     noise(30000, 1 << size, static_cast<unsigned>(size)), 300});
  }
  return cases;
}

// The smallest image data decodes to every index with giflib, and the
// program's own code tracker reads it to its end code without a warning. It
// starts without a clear code; where a full table pays, codes go on with it
// before the next clear.
TEST(LzwEncoder, SmallestDecodesAndKeepsAFullTableWherePays) {
  for (const SmallestCase& c : smallest_cases()) {
    SCOPED_TRACE(testing::Message() << c.name << ", minimum code size " << c.min_code_size);
    std::string data;
    zoetrix::encode_image_data(c.pixels, c.min_code_size, LzwEffort::Smallest, data);
    const auto decoded =
        fixture::decode_gif(gif_of(data, c.width, c.pixels.size() / c.width, c.colours));
    ASSERT_TRUE(decoded.ok) << decoded.error;
    ASSERT_EQ(decoded.frames.size(), 1u);
    EXPECT_TRUE(decoded.frames[0].indices == c.pixels);

    const fixture::Tracked tracked = fixture::track(data + "after", c.pixels.size());
    EXPECT_FALSE(tracked.stop);
    EXPECT_TRUE(tracked.warnings.empty());
    EXPECT_EQ(tracked.consumed, data.size());
    ASSERT_FALSE(tracked.codes.empty());
    EXPECT_NE(tracked.codes[0].code, 1u << c.min_code_size) << "no clear code first";
    const FullTableUse use = full_table_use(tracked.codes, c.min_code_size);
    if (c.full_table != FullTable::Any) {
      EXPECT_GT(use.codes_kept, 0u);
    }
    if (c.full_table == FullTable::KeptThenCleared) {
      EXPECT_GT(use.clears, 0u);
    }
    if (c.smaller_than_greedy) {
      std::string greedy;
      zoetrix::encode_image_data(c.pixels, c.min_code_size, LzwEffort::Greedy, greedy);
      EXPECT_LT(data.size(), greedy.size());
    }
  }
}

// Other numbers for the same colours change only the roots among the codes:
// the encoder's choices depend on which pixels are alike, not on their
// numbers (the optimizer relies on it to know a length without encoding).
TEST(LzwEncoder, OtherNumbersForTheSameColoursGiveTheSameCodes) {
  std::vector<SmallestCase> cases = smallest_cases();
  std::erase_if(cases, [](const SmallestCase& c) { return c.pixels.size() > 1000000; });
  for (const SmallestCase& c : cases) {
    std::vector<std::uint8_t> other(c.colours);
    std::iota(other.begin(), other.end(), std::uint8_t{0});
    std::shuffle(other.begin(), other.end(), std::mt19937(7));
    Pixels renumbered(c.pixels.size());
    for (std::size_t i = 0; i < c.pixels.size(); ++i)
      renumbered[i] = other[c.pixels[i]];
    for (const LzwEffort effort : {LzwEffort::Greedy, LzwEffort::Smallest}) {
      SCOPED_TRACE(testing::Message() << c.name << ", minimum code size " << c.min_code_size
                                      << (effort == LzwEffort::Greedy ? ", greedy" : ""));
      std::string data, renumbered_data;
      zoetrix::encode_image_data(c.pixels, c.min_code_size, effort, data);
      zoetrix::encode_image_data(renumbered, c.min_code_size, effort, renumbered_data);
      const auto codes = fixture::track(data, c.pixels.size()).codes;
      const auto renumbered_codes = fixture::track(renumbered_data, c.pixels.size()).codes;
      ASSERT_EQ(codes.size(), renumbered_codes.size());
      for (std::size_t i = 0; i < codes.size(); ++i) {
        const std::uint32_t code = codes[i].code;
        // Below the number of colours, a code is a pixel of that colour.
        ASSERT_EQ(renumbered_codes[i].code, code < c.colours ? other[code] : code) << "code " << i;
        ASSERT_EQ(renumbered_codes[i].width, codes[i].width) << "code " << i;
      }
      EXPECT_EQ(renumbered_data.size(), data.size());
    }
  }
}

// Without pixels there is nothing to choose: a clear and the end code.
TEST(LzwEncoder, SmallestOfNoPixelsIsTheGreedyStream) {
  for (int size : {2, 8}) {
    std::string greedy, smallest;
    zoetrix::encode_image_data({}, size, LzwEffort::Greedy, greedy);
    zoetrix::encode_image_data({}, size, LzwEffort::Smallest, smallest);
    EXPECT_EQ(smallest, greedy);
  }
}

}  // namespace
