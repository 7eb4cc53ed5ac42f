// The image data copier and its LZW code tracker, on streams from the test
// encoder and on hand-made code sequences.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <span>

#include "fixtures/gif_fixture.h"
#include "support/track.h"

// The WebAssembly build of these tests runs without giflib.
#ifndef ZOETRIX_NO_GIFLIB
#include "support/decode.h"
#endif

namespace {

using fixture::Bytes;
using fixture::CodeWriter;
using fixture::kinds_of;
using fixture::LzwOptions;
using fixture::sub_blocks;
using fixture::track;
using fixture::Unpacking;
using Kind = zoetrix::MessageKind;
using Kinds = std::vector<Kind>;

constexpr char kAfter[] = "AFTER";  // bytes past the image data that must stay unread

std::vector<std::uint8_t> noise(std::size_t n, int colours, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> px(n);
  for (auto& p : px)
    p = static_cast<std::uint8_t>(rng() % static_cast<unsigned>(colours));
  return px;
}

// Noise with runs, so that both short and long strings occur.
std::vector<std::uint8_t> runs(std::size_t n, int colours, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> px;
  while (px.size() < n) {
    px.insert(px.end(), std::min<std::size_t>(rng() % 40 + 1, n - px.size()),
              static_cast<std::uint8_t>(rng() % static_cast<unsigned>(colours)));
  }
  return px;
}

Bytes image_data(int min_code_size, const Bytes& codes, std::size_t block = 255) {
  return Bytes(1, static_cast<char>(min_code_size)) + sub_blocks(codes, block);
}

Bytes packed(std::initializer_list<fixture::Code> codes) {
  CodeWriter w;
  for (auto c : codes)
    w.put(c.code, c.width);
  return w.bytes();
}

// The ways the tracker can take codes; all must read the same codes.
struct Way {
  const char* name;
  bool walk;  // walk every prefix chain (codes one at a time, never in place)
  Unpacking unpacking;
};
constexpr Way kWays[] = {
    {"in place, eight at a time where the CPU can", false, Unpacking::Fastest},
    {"in place, one at a time", false, Unpacking::Portable},
    {"walking every chain", true, Unpacking::Portable},
};

bool same_codes(const std::vector<zoetrix::TracedCode>& a,
                const std::vector<zoetrix::TracedCode>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.code == y.code && x.width == y.width;
  });
}

// The copy holds the whole image data, the input stands right after it, and
// nothing was said but `warnings`.
void expect_whole_copy(const fixture::Tracked& t, const Bytes& data,
                       const std::vector<Kind>& warnings = {}) {
  ASSERT_FALSE(t.stop) << zoetrix::wording(t.stop->message);
  EXPECT_EQ(t.out, data);
  EXPECT_EQ(t.consumed, data.size());
  EXPECT_EQ(kinds_of(t.warnings), warnings);
}

struct EncodedCase {
  const char* name;
  int min_code_size;
  std::vector<std::uint8_t> pixels;
  LzwOptions lzw;
  std::size_t block;
};

std::vector<EncodedCase> encoded_cases() {
  std::vector<EncodedCase> cases;
  for (int size = 2; size <= 8; ++size) {
    const int colours = 1 << size;
    LzwOptions full;
    full.min_code_size = size;
    cases.push_back({"noise, clear when full", size,
                     noise(60000, colours, 1u + static_cast<unsigned>(size)), full, 255});
    cases.push_back({"runs, clear when full", size,
                     runs(200000, colours, 7u + static_cast<unsigned>(size)), full, 254});
    LzwOptions early = full;
    early.table_limit = 1500 + 37 * size;
    cases.push_back({"runs, early clear", size, runs(80000, colours, 3u), early, 7});
    LzwOptions eager = full;
    eager.eager_clear = true;
    cases.push_back({"noise, eager clear", size, noise(40000, colours, 5u), eager, 1});
    LzwOptions eager_boundary = eager;
    eager_boundary.table_limit = 1024;  // the last entry is the largest 10-bit code
    cases.push_back(
        {"noise, eager clear at 1024", size, noise(20000, colours, 9u), eager_boundary, 200});
    LzwOptions deferred = full;
    deferred.deferred = true;
    cases.push_back(
        {"noise, deferred clear never sent", size, noise(30000, colours, 11u), deferred, 255});
    LzwOptions deferred_late = deferred;
    deferred_late.deferred_codes = 500;
    cases.push_back({"noise, deferred clear 500 codes late", size, noise(50000, colours, 13u),
                     deferred_late, 100});
    LzwOptions no_clear = full;
    no_clear.initial_clear = false;
    cases.push_back({"runs, no initial clear", size, runs(5000, colours, 17u), no_clear, 255});
  }
  // One colour: every code after the first names the entry about to be
  // defined, across every width boundary up to 4095 and past it.
  for (int size : {2, 8}) {
    LzwOptions one;
    one.min_code_size = size;
    cases.push_back({"one colour", size, std::vector<std::uint8_t>(9000000, 1), one, 255});
  }
  return cases;
}

// The copier stops right after the end code and copies the rest of the data
// to the terminator; the widths are the encoder's code for code, whichever
// way the codes are taken; giflib decodes the same stream to the pixels.
TEST(LzwTracker, FollowsEncoderStreamsToTheEnd) {
  for (const EncodedCase& c : encoded_cases()) {
    SCOPED_TRACE(testing::Message() << c.name << ", minimum code size " << c.min_code_size);
    const fixture::Encoded enc = fixture::lzw_encode(c.pixels, c.lzw);
    const Bytes data = image_data(c.min_code_size, enc.data, c.block);
    for (const Way& way : kWays) {
      SCOPED_TRACE(way.name);
      const fixture::Tracked t =
          track(data + kAfter, c.pixels.size(), way.walk, nullptr, way.unpacking);
      expect_whole_copy(t, data);
      ASSERT_EQ(t.codes.size(), enc.codes.size());
      for (std::size_t i = 0; i < enc.codes.size(); ++i) {
        ASSERT_EQ(t.codes[i].code, enc.codes[i].code) << "code " << i;
        ASSERT_EQ(t.codes[i].width, enc.codes[i].width) << "code " << i;
      }
    }
#ifndef ZOETRIX_NO_GIFLIB
    if (c.pixels.size() > 1000000) continue;  // giflib is slow on the long ones
    fixture::GifSpec gif;
    gif.width = static_cast<std::uint16_t>(c.pixels.size() / 100);
    gif.height = 100;
    gif.global_table = fixture::palette({}, c.min_code_size - 1);
    fixture::ImageSpec im;
    im.width = gif.width;
    im.height = gif.height;
    im.pixels.assign(c.pixels.begin(), c.pixels.begin() + gif.width * 100);
    im.lzw = c.lzw;
    im.block_size = c.block;
    gif.images.push_back(im);
    const fixture::DecodedGif d = fixture::decode_gif(fixture::make_gif(gif));
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.frames.at(0).indices, im.pixels);
#endif
  }
}

struct HandCase {
  const char* name;
  int min_code_size;
  Bytes codes;                                          // packed codes
  std::size_t block;                                    // sub-block size
  std::size_t ncodes;                                   // codes the tracker must read
  std::size_t pixels;                                   // the pixels they draw
  std::optional<std::uint32_t> damaged = std::nullopt;  // the code no decoder can follow
};

// Short streams made code by code: the tracker reads exactly the codes up to
// the end code, counts the pixels they draw (a code stands for the pixels of
// the entry it names: a root one, an entry one more than the code before it
// when it was defined), and the whole image data comes out unchanged.
TEST(LzwTracker, HandMadeStreams) {
  const HandCase cases[] = {
      {"one pixel", 2, packed({{4, 3}, {0, 3}, {5, 3}}), 255, 3, 1},
      {"clear and end code", 2, packed({{4, 3}, {5, 3}}), 255, 2, 0},
      {"end code alone", 2, packed({{5, 3}}), 255, 1, 0},
      // 1, 1, then entry 6 (1 1).
      {"two clears at the start", 2, packed({{4, 3}, {4, 3}, {1, 3}, {1, 3}, {6, 3}, {5, 4}}), 255,
       6, 4},
      {"two clears in mid-stream", 2,
       packed({{4, 3}, {1, 3}, {2, 3}, {4, 3}, {4, 3}, {3, 3}, {3, 3}, {5, 3}}), 255, 8, 4},
      {"clear then end code mid-stream", 2, packed({{4, 3}, {1, 3}, {2, 3}, {4, 3}, {5, 3}}), 255,
       5, 2},
      {"no clear first", 2, packed({{1, 3}, {1, 3}, {6, 3}, {5, 4}}), 255, 4, 4},
      // 0, 1, entry 6 (0 1) and 3: entry 7 (1 0) is defined by the 6.
      {"one-byte sub-blocks", 2, packed({{4, 3}, {0, 3}, {1, 3}, {6, 3}, {3, 4}, {5, 4}}), 1, 6, 5},
      // 3 + 3 + 3 + 3 bits: the end code straddles the first byte boundary.
      {"end code split over two sub-blocks", 2, packed({{4, 3}, {0, 3}, {5, 3}}), 1, 3, 1},
      {"size 1: width stays 2", 1,
       packed({{2, 2}, {0, 2}, {1, 2}, {0, 2}, {1, 2}, {1, 2}, {0, 2}, {3, 2}}), 255, 8, 6},
      // The entry about to be defined, named before it is: a string that
      // repeats its first pixel (2 2, then 2 2 2).
      {"entries named as they are defined", 2, packed({{4, 3}, {2, 3}, {6, 3}, {7, 3}, {5, 4}}),
       255, 5, 6},
      // Codes past the 4096 entries of a full table name nothing a decoder
      // knows: followed all the same, and reported.
      {"code 4100 at 13 bits", 12, packed({{4096, 13}, {7, 13}, {4100, 13}, {4097, 13}}), 255, 4, 1,
       4100},
      // 4096 roots fill the table: no code defines an entry, so 4098 never
      // comes to extend itself.
      {"table full from the start", 12,
       packed({{4096, 13}, {4098, 13}, {0, 13}, {4098, 13}, {4097, 13}}), 255, 5, 1, 4098},
  };
  for (const HandCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Bytes after the end code in the last sub-block are part of the data.
    const Bytes data = image_data(c.min_code_size, c.codes + "\x7F\x01", c.block);
    for (const Way& way : kWays) {
      SCOPED_TRACE(way.name);
      const fixture::Tracked t = track(data + kAfter, c.pixels, way.walk, nullptr, way.unpacking);
      expect_whole_copy(t, data,
                        c.damaged ? std::vector<Kind>{Kind::DamagedCode} : std::vector<Kind>{});
      EXPECT_EQ(t.codes.size(), c.ncodes);
      if (c.damaged) {
        EXPECT_EQ(t.warnings.at(0).number[1], *c.damaged);
      }
    }
  }
}

// The offset, in data made by image_data with sub-blocks of `block` bytes,
// of the last byte of code `k` of `enc`.
std::size_t last_byte_of_code(const fixture::Encoded& enc, std::size_t k, std::size_t block) {
  std::size_t bits = 0;
  for (std::size_t j = 0; j <= k; ++j)
    bits += enc.codes[j].width;
  const std::size_t byte = (bits - 1) / 8;
  return 1 + byte / block * (block + 1) + 1 + byte % block;
}

zoetrix::Message pixels_message(Kind kind, std::size_t at, std::size_t drawn, std::size_t image) {
  return fixture::message(kind, "",
                          {static_cast<std::int64_t>(at), static_cast<std::int64_t>(drawn),
                           static_cast<std::int64_t>(image), 1});
}

// The pixels a stream draws against the image's: too few where the data
// ends (at its end code or its terminator), all of them with no end code
// after them, and codes past the last pixel from the one that draws the
// first of them, wherever that falls (within groups of codes taken at once,
// across sub-blocks, at width changes).
TEST(LzwTracker, PixelsAgainstTheImage) {
  LzwOptions full;
  LzwOptions early = full;
  early.table_limit = 700;
  LzwOptions deferred = full;
  deferred.deferred = true;
  deferred.deferred_codes = 300;
  const struct {
    const char* name;
    std::vector<std::uint8_t> pixels;
    LzwOptions lzw;
    std::size_t block;
  } streams[] = {
      {"noise", noise(30000, 256, 41u), full, 255},
      {"runs", runs(60000, 256, 43u), early, 100},
      {"one colour", std::vector<std::uint8_t>(300000, 7), full, 255},
      {"deferred clear", noise(40000, 256, 47u), deferred, 17},
  };
  for (const auto& stream : streams) {
    for (const bool end_code : {true, false}) {
      SCOPED_TRACE(testing::Message() << stream.name << (end_code ? "" : ", no end code"));
      LzwOptions lzw = stream.lzw;
      lzw.end_code = end_code;
      const fixture::Encoded enc = fixture::lzw_encode(stream.pixels, lzw);
      const Bytes data = image_data(8, enc.data, stream.block);
      const std::size_t n = stream.pixels.size();
      const std::size_t ended_at =
          end_code ? last_byte_of_code(enc, enc.codes.size() - 1, stream.block) : data.size() - 1;
      // The code that draws the first pixel past `image`.
      const auto past = [&](std::size_t image) {
        const auto k = static_cast<std::size_t>(
            std::upper_bound(enc.drawn.begin(), enc.drawn.end(), image) - enc.drawn.begin());
        return pixels_message(Kind::PixelsPastEnd, last_byte_of_code(enc, k, stream.block), n,
                              image);
      };
      zoetrix::Message cut = pixels_message(Kind::ImageCutShort, ended_at, n, n + 1);
      cut.number[4] = end_code ? 0 : 1;
      const std::vector<zoetrix::Message> whole =
          end_code ? std::vector<zoetrix::Message>{}
                   : std::vector<zoetrix::Message>{{Kind::DataEndsBeforeEndCode}};
      std::vector<zoetrix::Message> one_past = whole, third = whole;
      one_past.push_back(past(n - 1));
      third.push_back(past(n / 3));
      const std::pair<std::size_t, std::vector<zoetrix::Message>> images[] = {
          {n + 1, {cut}}, {n, whole}, {n - 1, one_past}, {n / 3, third}};
      for (const auto& [image, messages] : images) {
        SCOPED_TRACE(testing::Message() << "an image of " << image << " pixels");
        for (const Way& way : kWays) {
          SCOPED_TRACE(way.name);
          const fixture::Tracked t = track(data + kAfter, image, way.walk, nullptr, way.unpacking);
          ASSERT_FALSE(t.stop) << zoetrix::wording(t.stop->message);
          EXPECT_EQ(t.out, data);
          EXPECT_EQ(t.warnings, messages);
        }
      }
    }
  }
}

TEST(LzwTracker, FinalSubBlockOfOneByteHoldsTheEndCode) {
  // Four codes of 3 bits, then (entry 7 defined) three of 4 bits fill three
  // bytes; the end code stands alone in a fourth.
  const Bytes codes = packed({{4, 3}, {0, 3}, {0, 3}, {6, 3}, {1, 4}, {1, 4}, {1, 4}, {5, 4}});
  const Bytes data = "\x02\x03" + codes.substr(0, 3) + "\x01" + codes.substr(3) + Bytes(1, '\0');
  const fixture::Tracked t = track(data + kAfter, 7);
  ASSERT_FALSE(t.stop) << zoetrix::wording(t.stop->message);
  EXPECT_EQ(t.out, data);
  EXPECT_TRUE(t.warnings.empty());
  EXPECT_EQ(t.codes.back().width, 4u);
}

TEST(LzwTracker, MinimumCodeSizeZeroEndsOnlyAtTheTerminator) {
  // One-bit codes: 0 is the only root and 1 the clear code; the end code 2
  // cannot be read, so the data ends with its terminator (after its 8
  // pixels, one for each 0) and a warning.
  const Bytes data = Bytes(1, '\0') + "\x02\x5A\xA5" + Bytes(1, '\0');
  const fixture::Tracked t = track(data + kAfter, 8);
  ASSERT_FALSE(t.stop) << zoetrix::wording(t.stop->message);
  EXPECT_EQ(t.out, data);
  EXPECT_EQ(kinds_of(t.warnings), Kinds{Kind::DataEndsBeforeEndCode});
}

TEST(LzwTracker, CodeAboveTheTableEndsTheImage) {
  const Bytes data = image_data(12, packed({{4096, 13}, {7, 13}, {8000, 13}}));
  const fixture::Tracked t = track(data + kAfter, 1);
  ASSERT_FALSE(t.stop) << zoetrix::wording(t.stop->message);
  EXPECT_EQ(t.out, data);
  zoetrix::Message out_of_range(Kind::CodeOutOfRange);
  out_of_range.number = {0x1f40, 0x1000, 0x1fff, 13};
  EXPECT_EQ(t.warnings, std::vector<zoetrix::Message>{out_of_range});
}

// A table that stays full is legal: the encoder may send its clear later.
TEST(LzwTracker, FullTableWithoutClearIsFollowed) {
  LzwOptions deferred;
  deferred.deferred = true;
  for (int late : {0, 1, 4, 5, 3000, -1}) {
    SCOPED_TRACE(late);
    deferred.deferred_codes = late;
    const auto enc = fixture::lzw_encode(noise(30000, 256, 21u), deferred);
    const Bytes data = image_data(8, enc.data);
    const fixture::Tracked t = track(data + kAfter, 30000);
    ASSERT_FALSE(t.stop) << zoetrix::wording(t.stop->message);
    EXPECT_EQ(t.out, data);
    EXPECT_TRUE(t.warnings.empty());
    EXPECT_EQ(t.codes.size(), enc.codes.size());
  }
}

struct BadCase {
  const char* name;
  Bytes input;
  Bytes out;  // what must have been written by the stop
  zoetrix::Message message;
};

zoetrix::Message with_numbers(Kind kind, std::int64_t a, std::int64_t b = 0) {
  zoetrix::Message m(kind);
  m.number[0] = a;
  m.number[1] = b;
  return m;
}

TEST(LzwTracker, FatalStops) {
  // A first code whose entry is free, then the same code: its entry is
  // defined as extending itself, and the chain runs in a circle.
  const Bytes loop = packed({{4, 3}, {6, 3}, {6, 3}, {5, 3}});
  const Bytes cut = packed({{4, 3}, {0, 3}, {1, 3}, {6, 3}, {5, 3}});
  const BadCase cases[] = {
      {"circular chain", "\x02\x02" + loop + Bytes(1, '\0'), "\x02\x02" + loop.substr(0, 2),
       with_numbers(Kind::ChainTooLong, 4101, 6)},
      {"cut inside a sub-block", "\x02\x05" + cut.substr(0, 1), "\x02\x05" + cut.substr(0, 1),
       Kind::DataCutShort},
      {"cut after the minimum code size", "\x02", "\x02", Kind::DataCutShort},
      {"nothing at all", "", "", Kind::DataCutShort},
      {"minimum code size 13", "\x0D\x01\x00", "", with_numbers(Kind::CodeSizeTooLarge, 13)},
      {"minimum code size 255", "\xFF", "", with_numbers(Kind::CodeSizeTooLarge, 255)},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool walk : {false, true}) {
      const fixture::Tracked t = track(c.input, 1, walk);
      ASSERT_TRUE(t.stop);
      EXPECT_EQ(t.stop->message, c.message);
      EXPECT_EQ(t.stop->status(), 1);
      EXPECT_EQ(t.out, c.out);
    }
  }
}

TEST(LzwTracker, DataAfterTheEndCode) {
  const Bytes codes = packed({{4, 3}, {0, 3}, {5, 3}});  // two bytes
  struct Case {
    const char* name;
    Bytes input;
    Bytes out;
    Kinds warnings;
  };
  const Case cases[] = {
      {"rest of the sub-block and further sub-blocks are copied",
       "\x02\x04" + codes + "xy" + "\x03zzz" + Bytes(1, '\0') + kAfter,
       "\x02\x04" + codes + "xy" + "\x03zzz" + Bytes(1, '\0'),
       {}},
      {"input ends inside the last sub-block",
       "\x02\x06" + codes + "x",
       "\x02\x06" + codes + "x" + Bytes(3, '\0') + Bytes(1, '\0'),
       {Kind::DataCutAfterEndCode}},
      {"input ends where the terminator should be",
       "\x02\x02" + codes,
       "\x02\x02" + codes + Bytes(1, '\0'),
       {Kind::DataCutAfterEndCode}},
      {"terminator before the end code",
       "\x02\x01" + codes.substr(0, 1) + Bytes(1, '\0') + kAfter,
       "\x02\x01" + codes.substr(0, 1) + Bytes(1, '\0'),
       {Kind::DataEndsBeforeEndCode}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fixture::Tracked t = track(c.input, 1);
    ASSERT_FALSE(t.stop) << zoetrix::wording(t.stop->message);
    EXPECT_EQ(t.out, c.out);
    EXPECT_EQ(kinds_of(t.warnings), c.warnings);
  }
}

// Images merged one after another share the tracker's state; each is
// followed on its own whatever the one before left in the table.
TEST(LzwTracker, SeveralImagesShareOneState) {
  zoetrix::LzwTracker tracker;
  LzwOptions a, b;
  a.min_code_size = 8;
  b.min_code_size = 3;
  b.initial_clear = false;
  const Bytes first = image_data(8, fixture::lzw_encode(noise(20000, 256, 31u), a).data);
  const Bytes second = image_data(3, fixture::lzw_encode(runs(20000, 8, 32u), b).data);
  for (const Bytes& data : {first, second, first}) {
    const fixture::Tracked t = track(data + kAfter, 20000, false, &tracker);
    ASSERT_FALSE(t.stop) << zoetrix::wording(t.stop->message);
    EXPECT_EQ(t.out, data);
  }
}

// Chains known safe are not walked; on any stream, corrupt ones included,
// that must give the same codes, output, messages and stops as walking
// every chain, however the codes are unpacked.
TEST(LzwTracker, SkippingSafeChainsMatchesWalkingThem) {
  std::mt19937 rng(2026);
  for (int i = 0; i < 1500; ++i) {
    const int size = static_cast<int>(rng() % 13);
    Bytes codes(rng() % 2000, '\0');
    const int style = i % 3;
    for (auto& ch : codes) {
      // Low values make small codes, which revisit defined and free entries.
      ch = static_cast<char>(style == 0 ? rng() : style == 1 ? rng() % 4 : (rng() % 2) * 0xFF);
    }
    const Bytes input = image_data(size, codes) + kAfter;
    const std::size_t pixels = rng() % 3000;
    const fixture::Tracked walk = track(input, pixels, true);
    for (Unpacking unpacking : {Unpacking::Fastest, Unpacking::Portable}) {
      const fixture::Tracked fast = track(input, pixels, false, nullptr, unpacking);
      ASSERT_EQ(fast.out, walk.out) << "stream " << i;
      ASSERT_EQ(fast.warnings, walk.warnings) << "stream " << i;
      ASSERT_EQ(fast.stop.has_value(), walk.stop.has_value()) << "stream " << i;
      if (fast.stop) {
        ASSERT_EQ(fast.stop->message, walk.stop->message) << "stream " << i;
      }
      ASSERT_EQ(fast.codes.size(), walk.codes.size()) << "stream " << i;
      ASSERT_TRUE(same_codes(fast.codes, walk.codes)) << "stream " << i;
      ASSERT_EQ(fast.consumed, walk.consumed) << "stream " << i;
    }
  }
}

// (libc++ 14, which the WebAssembly build has, lacks std::ranges::equal.)
template <class T>
bool same_table(std::span<const T> a, std::span<const T> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// A damaged copy of `data`: one byte changed, or cut short, at a random place.
Bytes damaged(Bytes data, std::mt19937& rng) {
  if (data.empty()) return data;
  const std::size_t at = rng() % data.size();
  switch (rng() % 4) {
    case 0:
      return data;
    case 1:
      data[at] = static_cast<char>(rng());
      return data;
    case 2:
      data[at] = static_cast<char>(data[at] ^ (1 << (rng() % 8)));
      return data;
    default:
      return data.substr(0, at);
  }
}

// Encoder streams, in order but for the damage, in sub-blocks of any size:
// codes taken in place eight at a time, in place one at a time, and by
// walking every chain must agree on every code and its width, the output,
// the messages, the stop and where the input is left, with and without
// recording the codes. The two ways in place must also leave the same table,
// which the next image starts from.
TEST(LzwTracker, WaysOfTakingCodesAgreeOnDamagedStreams) {
  std::mt19937 rng(4711);
  zoetrix::LzwTracker fastest(Unpacking::Fastest);
  zoetrix::LzwTracker portable(Unpacking::Portable);
  for (int i = 0; i < 800; ++i) {
    LzwOptions lzw;
    lzw.min_code_size = 1 + static_cast<int>(rng() % 8);
    lzw.eager_clear = rng() % 4 == 0;
    if (rng() % 3 == 0) lzw.table_limit = 300 + static_cast<int>(rng() % 3800);
    const int colours = 1 << lzw.min_code_size;
    const std::size_t n = 1 + rng() % 30000;
    const auto seed = static_cast<unsigned>(rng());
    const auto pixels = i % 2 ? noise(n, colours, seed) : runs(n, colours, seed);
    const std::size_t block = 1 + rng() % 255;
    const Bytes data = image_data(lzw.min_code_size, fixture::lzw_encode(pixels, lzw).data, block);
    const Bytes input = damaged(data, rng) + kAfter;
    // Around the pixels the stream draws: short, whole, or drawn past.
    const std::size_t image = n - n / 4 + rng() % (n / 2 + 1);
    const fixture::Tracked walk = track(input, image, true);
    for (bool traced : {true, false}) {
      for (zoetrix::LzwTracker* tracker : {&fastest, &portable}) {
        SCOPED_TRACE(testing::Message() << "stream " << i << ", block " << block
                                        << (tracker == &fastest ? ", fastest" : ", portable")
                                        << (traced ? ", traced" : ""));
        const fixture::Tracked t = track(input, image, false, tracker, Unpacking::Fastest, traced);
        ASSERT_EQ(t.out, walk.out);
        ASSERT_EQ(t.warnings, walk.warnings);
        ASSERT_EQ(t.stop.has_value(), walk.stop.has_value());
        if (t.stop) {
          ASSERT_EQ(t.stop->message, walk.stop->message);
        }
        ASSERT_EQ(t.consumed, walk.consumed);
        if (traced) {
          ASSERT_TRUE(same_codes(t.codes, walk.codes));
        }
      }
      ASSERT_TRUE(same_table(fastest.states(), portable.states())) << "stream " << i;
      ASSERT_TRUE(same_table(fastest.prefixes(), portable.prefixes())) << "stream " << i;
      ASSERT_TRUE(same_table(fastest.lengths(), portable.lengths())) << "stream " << i;
    }
  }
}

// The portable way never unpacks eight codes at once; the fastest does
// wherever the CPU has AVX2, and in a WebAssembly build with SIMD128, so
// that the tests above compare the two.
TEST(LzwTracker, UnpackingEightAtATimeOnlyWhereTheCpuCan) {
  EXPECT_FALSE(zoetrix::LzwTracker(Unpacking::Portable).unpacks_eight_at_a_time());
#if defined(__x86_64__)
  EXPECT_EQ(zoetrix::LzwTracker().unpacks_eight_at_a_time(),
            static_cast<bool>(__builtin_cpu_supports("avx2")));
#elif defined(__wasm_simd128__)
  EXPECT_TRUE(zoetrix::LzwTracker().unpacks_eight_at_a_time());
#else
  EXPECT_FALSE(zoetrix::LzwTracker().unpacks_eight_at_a_time());
#endif
}

}  // namespace
