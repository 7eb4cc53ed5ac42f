// The LZW decoder, on streams from the test encoder with every clear policy
// and on damaged data, where it must stop as browsers stop.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "fixtures/gif_fixture.h"
#include "gif/lzw_decoder.h"

namespace {

using fixture::Bytes;
using fixture::LzwOptions;
using zoetrix::LzwDecoder;
using Ending = LzwDecoder::Ending;

// Appends runs of 1 to 40 pixels, each run one random colour below `colours`, and clips the last
// run so exactly `n` pixels come back; with n = 1 the first run is cut to one pixel. The same seed
// gives the same pixels.
std::vector<std::uint8_t> runs(std::size_t n, int colours, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> px;
  while (px.size() < n) {
    px.insert(px.end(), std::min<std::size_t>(rng() % 40 + 1, n - px.size()),
              static_cast<std::uint8_t>(rng() % static_cast<unsigned>(colours)));
  }
  return px;
}

std::vector<std::uint8_t> bytes_of(const Bytes& b) {
  return {b.begin(), b.end()};
}

struct Decoded {
  LzwDecoder::Result result;
  std::vector<std::uint8_t> pixels;
};

Decoded decode(const Bytes& blocks, int min_code_size, std::size_t pixels) {
  LzwDecoder decoder;
  Decoded d;
  // Every output pixel starts as 0xEE, so a test can tell the pixels the decoder wrote from those
  // it left alone.
  d.pixels.assign(pixels, 0xEE);
  const std::vector<std::uint8_t> in = bytes_of(blocks);
  d.result = decoder.decode(in, min_code_size, d.pixels);
  return d;
}

struct RoundTrip {
  const char* name;
  LzwOptions lzw;
  int colours;
  std::size_t pixels;
};

TEST(LzwDecoder, GivesBackWhatEveryClearPolicyEncoded) {
  const RoundTrip cases[] = {
      {"8-bit, clears when full", {.min_code_size = 8}, 256, 60000},
      {"2-bit", {.min_code_size = 2}, 4, 20000},
      {"3-bit, eager clear", {.min_code_size = 3, .eager_clear = true}, 8, 30000},
      {"4-bit, small table", {.min_code_size = 4, .table_limit = 300}, 16, 20000},
      {"5-bit, deferred clear",
       {.min_code_size = 5, .deferred = true, .deferred_codes = 500},
       32,
       60000},
      {"6-bit, never clears", {.min_code_size = 6, .deferred = true}, 64, 60000},
      {"7-bit, no clear at the start", {.min_code_size = 7, .initial_clear = false}, 128, 5000},
      {"one pixel", {.min_code_size = 2}, 4, 1},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> px = runs(c.pixels, c.colours, 7);
    // Each case is encoded by the test encoder, split into sub-blocks of 100 bytes and decoded
    // into exactly as many pixels as it has, so a whole stream must end Filled.
    const Bytes blocks = fixture::sub_blocks(fixture::lzw_encode(px, c.lzw).data, 100);
    const Decoded d = decode(blocks, c.lzw.min_code_size, px.size());
    EXPECT_EQ(d.pixels, px);
    EXPECT_EQ(d.result.pixels, px.size());
    EXPECT_EQ(d.result.ending, Ending::Filled);
  }
}

// A picture of 4 colours and its codes, to damage.
struct Sample {
  // Four colours at minimum code size 2: the roots are 0 to 3, the clear code is 4, the end code
  // is 5 and the first free entry is 6.
  std::vector<std::uint8_t> pixels = runs(4000, 4, 3);
  fixture::Encoded encoded = fixture::lzw_encode(pixels, {.min_code_size = 2});
};

TEST(LzwDecoder, StopsWhereDamagedDataStopsBrowsers) {
  const Sample s;
  const Bytes& codes = s.encoded.data;
  // The end code before the last pixel: what came before stays.
  fixture::CodeWriter early;
  std::size_t written = 0;
  // Copies codes 0 to 40 of the encoder's stream, so `written` is 41 after the loop.
  for (const fixture::Code& code : s.encoded.codes) {
    if (written > 40) break;
    early.put(code.code, code.width);
    ++written;
  }
  // The width of code 41, which the decoder expects next; the end code and the bad code are both
  // packed at this width so they are read whole.
  const std::uint32_t width = s.encoded.codes[written].width;
  fixture::CodeWriter bad = early;
  early.put(5, width);                                // the end code
  const std::uint32_t undefined = (1U << width) - 1;  // beyond the next entry, which is lower
  // Checks that the all-ones code of this width lies above 6 + written, the bound the comment
  // above relies on.
  ASSERT_GT(undefined, 6U + written);
  bad.put(undefined, width);
  struct Case {
    const char* name;
    Bytes blocks;
    std::size_t capacity;
    Ending ending;
  };
  // With a capacity of 1000 against a 4000-pixel stream, the last case fills the output before its
  // codes run out and must end Filled.
  const Case cases[] = {
      {"cut short", fixture::sub_blocks(codes.substr(0, codes.size() / 2), 255, false),
       s.pixels.size(), Ending::DataEnded},
      {"ends before its end code", fixture::sub_blocks(codes.substr(0, codes.size() / 3)),
       s.pixels.size(), Ending::DataEnded},
      {"an end code before the last pixel", fixture::sub_blocks(early.bytes()), s.pixels.size(),
       Ending::EndCode},
      {"a code that names no entry yet", fixture::sub_blocks(bad.bytes()), s.pixels.size(),
       Ending::BadCode},
      {"more pixels than the image has", fixture::sub_blocks(codes), 1000, Ending::Filled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded d = decode(c.blocks, 2, c.capacity);
    EXPECT_EQ(d.result.ending, c.ending);
    ASSERT_LE(d.result.pixels, c.capacity);
    // Any ending but Filled must stop short of the capacity.
    if (c.ending != Ending::Filled) {
      EXPECT_LT(d.result.pixels, c.capacity);
    }
    // The pixels reached are the picture's; the rest are left as they were.
    const auto reached = d.pixels.begin() + static_cast<std::ptrdiff_t>(d.result.pixels);
    // The decoder wrote only a prefix: the pixels it reports match the picture, and everything
    // past them still holds 0xEE.
    EXPECT_TRUE(std::equal(d.pixels.begin(), reached, s.pixels.begin()));
    EXPECT_TRUE(std::all_of(reached, d.pixels.end(), [](std::uint8_t p) { return p == 0xEE; }));
  }
}

TEST(LzwDecoder, RefusesCodeSizesNoBrowserDecodes) {
  const Sample s;
  const Bytes blocks = fixture::sub_blocks(s.encoded.data);
  // Sizes 0, 1, 9 and 12 lie outside the 2 to 8 that the round trips use; each must be refused
  // before any pixel is written.
  for (const int size : {0, 1, 9, 12}) {
    const Decoded d = decode(blocks, size, s.pixels.size());
    EXPECT_EQ(d.result.ending, Ending::BadCodeSize);
    EXPECT_EQ(d.result.pixels, 0U);
  }
}

}  // namespace
