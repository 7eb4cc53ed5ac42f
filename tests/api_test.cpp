// The library's C interface: the same bytes as the command line for the same
// inputs and options, output and input through the caller's functions in any
// pieces, every error as its kind with the command line's words, warnings
// with the input they are about, and merges on several threads at once.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/fixture_gifs.h"
#include "fixtures/gif_fixture.h"
#include "support/api_merge.h"
#include "support/cli.h"
#include "support/messages.h"
#include "zoetrix.h"

namespace {

namespace gifs = zoetrix::check::gifs;
using fixture::Bytes;

// One input of a merge: its name, bytes and options.
struct Input {
  std::string name;
  Bytes bytes;
  zoetrix_input_options options;
};

zoetrix_input_options defaults() {
  zoetrix_input_options o;
  zoetrix_input_options_init(&o);
  return o;
}

using Result = fixture::ApiResult;

// Merges through the interface, output kept by the merge.
Result merge(const std::vector<Input>& inputs, const zoetrix_options& options) {
  zoetrix_merge* m = zoetrix_merge_create(&options, nullptr, nullptr);
  EXPECT_NE(m, nullptr);
  if (m == nullptr) return {};
  zoetrix_kind kind = ZOETRIX_OK;
  for (const Input& in : inputs) {
    kind =
        zoetrix_merge_add_memory(m, in.bytes.data(), in.bytes.size(), in.name.c_str(), &in.options);
    if (kind != ZOETRIX_OK) break;
  }
  return fixture::finish_merge(m, kind);
}

zoetrix_options run_options(std::function<void(zoetrix_options&)> set = nullptr) {
  zoetrix_options o;
  zoetrix_options_init(&o);
  if (set) set(o);
  return o;
}

// The command line and the interface on the same inputs and options give the
// same bytes and the same warnings.
TEST(Api, SameBytesAsTheCommandLine) {
  fixture::TempDir dir;
  const Bytes anim = gifs::animation();
  const Bytes plain = gifs::plain87();
  const Bytes extended = gifs::extended89();
  const std::string anim_path = dir.write("anim.gif", anim);
  const std::string plain_path = dir.write("plain.gif", plain);
  const std::string extended_path = dir.write("extended.gif", extended);
  auto with = [](int delay, int disposal, long colour) {
    zoetrix_input_options o = defaults();
    o.delay = delay;
    o.disposal = disposal;
    o.transparent_colour = colour;
    return o;
  };
  const struct {
    const char* name;
    std::vector<std::string> args;
    zoetrix_options options;
    std::vector<Input> inputs;
  } cases[] = {
      {"defaults",
       {plain_path, extended_path},
       run_options(),
       {{plain_path, plain, defaults()}, {extended_path, extended, defaults()}}},
      {"loop, delays and disposal per file",
       {"-l0", "-8", plain_path, "-d1", "-100", extended_path},
       run_options([](zoetrix_options& o) { o.loop_count = 0; }),
       {{plain_path, plain, with(8, -1, -1)}, {extended_path, extended, with(100, 1, -1)}}},
      {"a transparent colour",
       {"-255,255,255", plain_path, anim_path},
       run_options(),
       {{plain_path, plain, with(-1, -1, 0xFFFFFF)}, {anim_path, anim, with(-1, -1, 0xFFFFFF)}}},
      {"every frame, a fitting screen, the loop count found",
       {"-a", "--screen=fit", plain_path, anim_path},
       run_options([](zoetrix_options& o) {
         o.all_frames = 1;
         o.screen = ZOETRIX_SCREEN_FIT;
       }),
       {{plain_path, plain, defaults()}, {anim_path, anim, defaults()}}},
      {"a screen size and a shared palette",
       {"--screen=300x200", "--share-palette", anim_path, anim_path},
       run_options([](zoetrix_options& o) {
         o.screen = ZOETRIX_SCREEN_SIZE;
         o.screen_width = 300;
         o.screen_height = 200;
         o.share_palette = 1;
       }),
       {{anim_path, anim, defaults()}, {anim_path, anim, defaults()}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Result api = merge(c.inputs, c.options);
    ASSERT_EQ(api.kind, ZOETRIX_OK) << api.message;
    fixture::expect_as_the_program(c.args, api.out, api.warning_words());
  }
}

// The output arrives through the write function as it is produced, and an
// input read one byte at a time merges as one in memory does.
TEST(Api, StreamsThroughTheCallersFunctions) {
  const Bytes a = gifs::plain87();
  const Bytes b = gifs::animation();
  const Result whole = merge({{"a", a, defaults()}, {"b", b, defaults()}}, run_options());
  ASSERT_EQ(whole.kind, ZOETRIX_OK);

  struct Sink {
    Bytes got;
    std::size_t calls = 0;
  } sink;
  struct Source {
    const Bytes* bytes;
    std::size_t at = 0;
  } source{&b};
  const zoetrix_write_fn write = [](void* c, const unsigned char* data, size_t size) {
    auto* s = static_cast<Sink*>(c);
    for (size_t i = 0; i < size; ++i)
      s->got.push_back(static_cast<char>(data[i]));
    ++s->calls;
    return 0;
  };
  const zoetrix_read_fn read_one = [](void* c, unsigned char* buffer, size_t) -> long {
    auto* s = static_cast<Source*>(c);
    if (s->at == s->bytes->size()) return 0;
    buffer[0] = static_cast<unsigned char>((*s->bytes)[s->at++]);
    return 1;
  };
  const zoetrix_options options = run_options();
  zoetrix_merge* m = zoetrix_merge_create(&options, write, &sink);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(zoetrix_merge_add_memory(m, a.data(), a.size(), "a", nullptr), ZOETRIX_OK);
  // The first frame is out before the next input is added.
  EXPECT_FALSE(sink.got.empty());
  EXPECT_EQ(sink.got, whole.out.substr(0, sink.got.size()));
  ASSERT_EQ(zoetrix_merge_add_reader(m, read_one, &source, "b", nullptr), ZOETRIX_OK);
  ASSERT_EQ(zoetrix_merge_finish(m), ZOETRIX_OK);
  zoetrix_merge_free(m);
  EXPECT_TRUE(sink.got == whole.out);
}

// Every error is its kind, worded as the command line words it, with the
// input it is about; the merge then takes no more.
TEST(Api, EveryErrorHasItsKindAndWords) {
  const Bytes a = fixture::kA;
  const Bytes cut = a.substr(0, 31);
  Bytes size13 = a;
  size13[29] = '\x0D';
  fixture::CodeWriter loop;
  for (const fixture::Code c : {fixture::Code{4, 3}, {6, 3}, {6, 3}, {5, 3}})
    loop.put(c.code, c.width);
  const Bytes circular = a.substr(0, 29) + "\x02" + fixture::sub_blocks(loop.bytes()) + ";";
  zoetrix_input_options bad = defaults();
  bad.delay = 70000;
  const struct {
    const char* name;
    std::vector<Input> inputs;
    zoetrix_kind kind;
    std::string words;
    int input;
  } cases[] = {
      {"not a GIF",
       {{"a", a, defaults()}, {"x.png", "\x89PNG", defaults()}},
       ZOETRIX_ERROR_NOT_A_GIF,
       "x.png is not a GIF file\n",
       1},
      {"a header cut short",
       {{"h.gif", a.substr(0, 10), defaults()}},
       ZOETRIX_ERROR_UNEXPECTED_END,
       "h.gif: GIF_Read_Header: Unexpected End of File\n",
       0},
      {"no image",
       {{"e.gif", a.substr(0, 19) + ";", defaults()}},
       ZOETRIX_ERROR_HOLDS_NO_IMAGE,
       "e.gif holds no image: its trailer comes before any image; leave it out\n",
       0},
      {"image data cut short",
       {{"c.gif", cut, defaults()}},
       ZOETRIX_ERROR_DATA_CUT_SHORT,
       "c.gif: EOF in data stream\n",
       0},
      {"a code size above 12",
       {{"s.gif", size13, defaults()}},
       ZOETRIX_ERROR_CODE_SIZE_TOO_LARGE,
       "LZW minimum code size 13 of s.gif is above 12\n",
       0},
      {"codes in a circle",
       {{"l.gif", circular, defaults()}},
       ZOETRIX_ERROR_CHAIN_TOO_LONG,
       "l.gif: Error: Sending i=4101 index=6\n",
       0},
      {"an option out of range",
       {{"a", a, bad}},
       ZOETRIX_ERROR_INVALID_ARGUMENT,
       "The input's data or options are not valid; see zoetrix.h\n",
       0},
      {"nothing added",
       {},
       ZOETRIX_ERROR_NOTHING_TO_MERGE,
       fixture::line_of(zoetrix::MessageKind::NothingToMerge) + "\n",
       -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = merge(c.inputs, run_options());
    EXPECT_EQ(r.kind, c.kind) << r.message;
    EXPECT_TRUE(zoetrix_is_error(r.kind));
    EXPECT_EQ(r.message, c.words);
    EXPECT_EQ(r.error_input, c.input);
  }
}

TEST(Api, CallbacksThatFailAndCallsAfterTheEnd) {
  const Bytes a = fixture::kA;
  const zoetrix_options options = run_options();
  const zoetrix_write_fn refuse = [](void*, const unsigned char*, size_t) { return 1; };
  zoetrix_merge* m = zoetrix_merge_create(&options, refuse, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(zoetrix_merge_add_memory(m, a.data(), a.size(), "a", nullptr),
            ZOETRIX_ERROR_CANNOT_WRITE);
  EXPECT_EQ(std::string(zoetrix_merge_message(m)),
            "Can't write to the output: Input/output error\n");
  EXPECT_EQ(zoetrix_merge_add_memory(m, a.data(), a.size(), "a", nullptr),
            ZOETRIX_ERROR_MERGE_ENDED);
  EXPECT_EQ(zoetrix_merge_finish(m), ZOETRIX_ERROR_MERGE_ENDED);
  zoetrix_merge_free(m);

  m = zoetrix_merge_create(&options, nullptr, nullptr);
  const zoetrix_read_fn broken = [](void*, unsigned char*, size_t) -> long { return -1; };
  EXPECT_EQ(zoetrix_merge_add_reader(m, broken, nullptr, "pipe", nullptr),
            ZOETRIX_ERROR_CANNOT_OPEN_INPUT);
  EXPECT_EQ(zoetrix_merge_error_input(m), 0);
  EXPECT_EQ(std::string(zoetrix_merge_message(m)), "Can't read pipe: the read function failed\n");
  zoetrix_merge_free(m);

  zoetrix_options bad = run_options();
  bad.screen = ZOETRIX_SCREEN_SIZE;  // with no size
  EXPECT_EQ(zoetrix_merge_create(&bad, nullptr, nullptr), nullptr);
  EXPECT_EQ(zoetrix_merge_add_memory(nullptr, a.data(), a.size(), "a", nullptr),
            ZOETRIX_ERROR_INVALID_ARGUMENT);
  zoetrix_merge_free(nullptr);
}

// Warnings go to the warning function with the input they are about.
TEST(Api, WarningsNameTheirInput) {
  struct Heard {
    std::vector<std::tuple<zoetrix_kind, std::string, int>> warnings;
  } heard;
  zoetrix_options options = run_options();
  options.on_warning = [](void* c, zoetrix_kind kind, const char* words, int input) {
    static_cast<Heard*>(c)->warnings.emplace_back(kind, words, input);
  };
  options.warning_context = &heard;
  zoetrix_merge* m = zoetrix_merge_create(&options, nullptr, nullptr);
  ASSERT_NE(m, nullptr);
  const Bytes a = fixture::kA;
  const Bytes b = fixture::kB;
  EXPECT_EQ(zoetrix_merge_add_memory(m, a.data(), a.size(), "a.gif", nullptr), ZOETRIX_OK);
  EXPECT_EQ(zoetrix_merge_add_memory(m, b.data(), b.size(), nullptr, nullptr), ZOETRIX_OK);
  EXPECT_EQ(zoetrix_merge_finish(m), ZOETRIX_OK);
  EXPECT_EQ(zoetrix_merge_warning_count(m), 0u);
  zoetrix_merge_free(m);
  ASSERT_EQ(heard.warnings.size(), 1u);
  EXPECT_EQ(std::get<0>(heard.warnings[0]), ZOETRIX_WARNING_FRAME_OUTSIDE_SCREEN);
  EXPECT_EQ(
      std::get<1>(heard.warnings[0]),
      fixture::line_of(zoetrix::MessageKind::FrameOutsideScreen, "input 2", {1, 2, 0, 0, 2, 1}) +
          "\n");
  EXPECT_EQ(std::get<2>(heard.warnings[0]), 1);
  EXPECT_STREQ(zoetrix_kind_name(ZOETRIX_WARNING_FRAME_OUTSIDE_SCREEN), "frame-outside-screen");
  EXPECT_FALSE(zoetrix_is_error(ZOETRIX_WARNING_FRAME_OUTSIDE_SCREEN));
  EXPECT_EQ(zoetrix_kind_name(99), nullptr);
}

TEST(Api, VersionOfHeaderAndLibrary) {
  EXPECT_EQ(zoetrix_version_number(), static_cast<unsigned>(ZOETRIX_VERSION_NUMBER));
  EXPECT_STREQ(zoetrix_version_string(), ZOETRIX_VERSION_STRING);
}

// Merges share nothing: two on two threads at once give what each gives
// alone.
TEST(Api, MergesOnSeveralThreads) {
  const std::vector<Input> first = {{"a", gifs::big(160, 1), defaults()},
                                    {"b", gifs::animation(), defaults()}};
  const std::vector<Input> second = {{"c", gifs::interlaced(), defaults()},
                                     {"d", gifs::big(120, 2), defaults()}};
  const zoetrix_options every = run_options([](zoetrix_options& o) { o.all_frames = 1; });
  const Result alone_first = merge(first, every);
  const Result alone_second = merge(second, run_options());
  ASSERT_EQ(alone_first.kind, ZOETRIX_OK);
  ASSERT_EQ(alone_second.kind, ZOETRIX_OK);
  for (int round = 0; round < 20; ++round) {
    Result one, two;
    std::thread t1([&] { one = merge(first, every); });
    std::thread t2([&] { two = merge(second, run_options()); });
    t1.join();
    t2.join();
    ASSERT_TRUE(one.out == alone_first.out) << "round " << round;
    ASSERT_TRUE(two.out == alone_second.out) << "round " << round;
  }
}

}  // namespace
