// The library's C interface: the same bytes as the command line for the same
// inputs and options, output and input through the caller's functions in any
// pieces, every error as its kind with the command line's words, warnings
// with the input they are about, and merges on several threads at once.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "api/api_internal.h"
#include "fixtures/fixture_gifs.h"
#include "fixtures/gif_fixture.h"
#include "support/api_merge.h"
#include "support/cli.h"
#include "support/messages.h"
#include "zoetrix.h"

namespace {

namespace gifs = zoetrix::check::gifs;
using fixture::Bytes;
using zoetrix::Audience;

// One input of a merge: its name, bytes and options.
struct Input {
  // The name is passed to the library as the input's name, so it is the name its messages and
  // warnings use; in SameBytesAsTheCommandLine it is the file's path, as the program would word
  // it.
  std::string name;
  Bytes bytes;
  // Per-input options as the C interface takes them; tests start from defaults() and change single
  // fields.
  zoetrix_input_options options;
};

// Input options exactly as zoetrix_input_options_init leaves them, returned by value so each Input
// holds its own copy.
zoetrix_input_options defaults() {
  zoetrix_input_options o;
  zoetrix_input_options_init(&o);
  return o;
}

using Result = fixture::ApiResult;

// Merges through the interface, output kept by the merge, its messages
// worded for `audience` (the program's, to compare them with its own).
Result merge(const std::vector<Input>& inputs, const zoetrix_options& options,
             Audience audience = Audience::Library, double optimize = 0, double unoptimize = 0) {
  // A NULL write function makes the merge keep its output, which finish_merge then hands back in
  // the Result.
  zoetrix_merge* m = zoetrix_merge_create(&options, nullptr, nullptr);
  EXPECT_NE(m, nullptr);
  // EXPECT rather than ASSERT, since gtest's ASSERT macros only work in functions returning void;
  // a failed create yields an empty Result.
  if (m == nullptr) return {};
  // The audience is set before any input so every message, including the first warning, is worded
  // for it.
  zoetrix::api::set_audience(m, audience);
  // Settings go in before any input: a setting made after the first input ends the merge with
  // ZOETRIX_ERROR_INVALID_ARGUMENT (see ValuesOutOfRangeNameTheirFieldAndRange).
  EXPECT_EQ(zoetrix_merge_set(m, ZOETRIX_SETTING_OPTIMIZE, optimize), ZOETRIX_OK);
  EXPECT_EQ(zoetrix_merge_set(m, ZOETRIX_SETTING_UNOPTIMIZE, unoptimize), ZOETRIX_OK);
  // Starts at ZOETRIX_OK, so with no inputs the loop adds nothing and the merge itself reports
  // ZOETRIX_ERROR_NOTHING_TO_MERGE, with no input (-1).
  zoetrix_kind kind = ZOETRIX_OK;
  for (const Input& in : inputs) {
    kind =
        zoetrix_merge_add_memory(m, in.bytes.data(), in.bytes.size(), in.name.c_str(), &in.options);
    // After the first error the merge has ended and any further add would only return
    // ZOETRIX_ERROR_MERGE_ENDED, so the loop stops there.
    if (kind != ZOETRIX_OK) break;
  }
  // The kind of the last add goes along, so a failing add stays the Result's kind;
  // EveryErrorHasItsKindAndWords expects that kind, not ZOETRIX_ERROR_MERGE_ENDED.
  return fixture::finish_merge(m, kind);
}

// Merge options after zoetrix_options_init, with `set` applied on top when one is given.
zoetrix_options run_options(std::function<void(zoetrix_options&)> set = nullptr) {
  zoetrix_options o;
  zoetrix_options_init(&o);
  if (set) set(o);
  return o;
}

// The command line and the interface on the same inputs and options give the
// same bytes and the same warnings.
TEST(Api, SameBytesAsTheCommandLine) {
  // The inputs are written to files so the program reads by path the same bytes the interface gets
  // from memory.
  fixture::TempDir dir;
  const Bytes anim = gifs::animation();
  const Bytes plain = gifs::plain87();
  const Bytes extended = gifs::extended89();
  const std::string anim_path = dir.write("anim.gif", anim);
  const std::string plain_path = dir.write("plain.gif", plain);
  const std::string extended_path = dir.write("extended.gif", extended);
  // Builds the interface's form of the program's per-file options; -1 leaves a field to the input.
  // The colour packs red, green and blue as 0xRRGGBB, so "-255,255,255" is 0xFFFFFF.
  auto with = [](int delay, int disposal, long colour) {
    zoetrix_input_options o = defaults();
    o.delay = delay;
    o.disposal = disposal;
    o.transparent_colour = colour;
    return o;
  };
  // Each case pairs the program's arguments with the interface's options and inputs; "-8" before
  // plain.gif is its delay 8, "-d1 -100" before extended.gif disposal 1 and delay 100, "-l0"
  // loop_count 0.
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
         // The interface's form of "-a".
         o.all_frames = 1;
         // The interface's form of "--screen=fit".
         o.screen = ZOETRIX_SCREEN_FIT;
       }),
       {{plain_path, plain, defaults()}, {anim_path, anim, defaults()}}},
      {"a screen size and a shared palette",
       {"--screen=300x200", "--share-palette", anim_path, anim_path},
       run_options([](zoetrix_options& o) {
         // "--screen=300x200" is ZOETRIX_SCREEN_SIZE with the width and height as separate fields.
         o.screen = ZOETRIX_SCREEN_SIZE;
         o.screen_width = 300;
         o.screen_height = 200;
         // The interface's form of "--share-palette".
         o.share_palette = 1;
       }),
       {{anim_path, anim, defaults()}, {anim_path, anim, defaults()}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Worded for the command line, so the warnings can be compared word for word with the
    // program's own.
    const Result api = merge(c.inputs, c.options, Audience::CommandLine);
    ASSERT_EQ(api.kind, ZOETRIX_OK) << api.message;
    // The program run on c.args must give these bytes and these warning words.
    fixture::expect_as_the_program(c.args, api.out, api.warning_words());
  }
}

// The output arrives through the write function as it is produced, and an
// input read one byte at a time merges as one in memory does, its frames
// made whole and optimised too.
TEST(Api, StreamsThroughTheCallersFunctions) {
  const Bytes a = gifs::plain87();
  const Bytes b = gifs::animation();
  // Round 0 runs with neither optimizing nor unoptimizing, round 1 with both, so the streamed
  // output is checked with and without them.
  for (const double engine : {0, 1}) {
    SCOPED_TRACE(engine);
    // The reference: the same two inputs from memory, output kept by the merge.
    const Result whole = merge({{"a", a, defaults()}, {"b", b, defaults()}}, run_options(),
                               Audience::Library, engine, engine);
    ASSERT_EQ(whole.kind, ZOETRIX_OK);

    // Collects every byte the write function gets, and how many calls it took.
    struct Sink {
      Bytes got;
      std::size_t calls = 0;
    } sink;
    struct Source {
      const Bytes* bytes;
      std::size_t at = 0;
    } source{&b};
    // A capture-less lambda converts to the C function pointer; returning 0 accepts the bytes (any
    // other value ends the merge with ZOETRIX_ERROR_CANNOT_WRITE, as the refuse case below shows).
    const zoetrix_write_fn write = [](void* c, const unsigned char* data, size_t size) {
      auto* s = static_cast<Sink*>(c);
      for (size_t i = 0; i < size; ++i)
        s->got.push_back(static_cast<char>(data[i]));
      ++s->calls;
      return 0;
    };
    // Hands over one byte per call, whatever the capacity, and 0 once every byte is given, which
    // is the end of the input.
    const zoetrix_read_fn read_one = [](void* c, unsigned char* buffer, size_t) -> long {
      auto* s = static_cast<Source*>(c);
      if (s->at == s->bytes->size()) return 0;
      buffer[0] = static_cast<unsigned char>((*s->bytes)[s->at++]);
      return 1;
    };
    const zoetrix_options options = run_options();
    // With a write function the output goes to the sink as it is produced instead of being kept.
    zoetrix_merge* m = zoetrix_merge_create(&options, write, &sink);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(zoetrix_merge_set(m, ZOETRIX_SETTING_OPTIMIZE, engine), ZOETRIX_OK);
    ASSERT_EQ(zoetrix_merge_set(m, ZOETRIX_SETTING_UNOPTIMIZE, engine), ZOETRIX_OK);
    ASSERT_EQ(zoetrix_merge_add_memory(m, a.data(), a.size(), "a", nullptr), ZOETRIX_OK);
    // The first frame is out before the next input is added (the optimizer
    // holds back the frame it may yet change).
    if (engine == 0) {
      EXPECT_FALSE(sink.got.empty());
    }
    // Whatever has arrived so far must be the start of the reference output, in either round.
    EXPECT_EQ(sink.got, whole.out.substr(0, sink.got.size()));
    ASSERT_EQ(zoetrix_merge_add_reader(m, read_one, &source, "b", nullptr), ZOETRIX_OK);
    ASSERT_EQ(zoetrix_merge_finish(m), ZOETRIX_OK);
    zoetrix_merge_free(m);
    // After finish the pieces together are the whole reference output, byte for byte.
    EXPECT_TRUE(sink.got == whole.out);
  }
}

// The kept output is taken over without a copy, in pieces or whole: the
// pieces, one after the other, are the animation.
TEST(Api, TakingTheKeptOutput) {
  const Bytes a = gifs::plain87();
  const Bytes b = gifs::animation();
  // The reference, with default options; the merge below is made with NULL options and must give
  // the same bytes.
  const Result whole = merge({{"a", a, defaults()}, {"b", b, defaults()}}, run_options());
  ASSERT_EQ(whole.kind, ZOETRIX_OK);
  zoetrix_merge* m = zoetrix_merge_create(nullptr, nullptr, nullptr);
  ASSERT_NE(m, nullptr);
  Bytes taken;
  const auto take = [&] {
    // Preset to 1 so the check below sees that take_output writes the size even when nothing is
    // there.
    size_t size = 1;
    unsigned char* piece = zoetrix_merge_take_output(m, &size);
    // A NULL piece comes exactly with a size of 0, and a non-NULL one with some bytes.
    EXPECT_EQ(piece == nullptr, size == 0);
    taken.append(reinterpret_cast<const char*>(piece), size);
    // The taken piece now belongs to the caller and is released with zoetrix_free.
    zoetrix_free(piece);
    size_t left = 1;
    // After a take the merge holds no output, so the size it reports of what it keeps is 0.
    zoetrix_merge_output(m, &left);
    EXPECT_EQ(left, 0u);
    return size;
  };
  ASSERT_EQ(zoetrix_merge_add_memory(m, a.data(), a.size(), "a", nullptr), ZOETRIX_OK);
  // The first input alone already gives output to take.
  EXPECT_GT(take(), 0u);
  ASSERT_EQ(zoetrix_merge_add_memory(m, b.data(), b.size(), "b", nullptr), ZOETRIX_OK);
  ASSERT_EQ(zoetrix_merge_finish(m), ZOETRIX_OK);
  EXPECT_GT(take(), 0u);
  // Everything was taken by the second call, so a third takes nothing.
  EXPECT_EQ(take(), 0u);
  // The size before optimising counts what was taken too.
  EXPECT_EQ(zoetrix_merge_size_before_optimizing(m), whole.out.size());
  zoetrix_merge_free(m);
  EXPECT_TRUE(taken == whole.out);
}

// The structures of the 1.x interface keep their layout, so that a program
// built against an earlier 1.x header hands them over as this library reads
// them (the figures of a 64-bit Linux build).
TEST(Api, StructuresKeepTheirLayout) {
#if defined(__x86_64__) && defined(__linux__)
  // Each field with the byte offset (or the size) it must have on that build.
  const struct {
    const char* field;
    std::size_t at, expected;
  } fields[] = {
      {"options.loop_count", offsetof(zoetrix_options, loop_count), 0},
      {"options.all_frames", offsetof(zoetrix_options, all_frames), 4},
      {"options.share_palette", offsetof(zoetrix_options, share_palette), 8},
      {"options.screen", offsetof(zoetrix_options, screen), 12},
      {"options.screen_width", offsetof(zoetrix_options, screen_width), 16},
      {"options.screen_height", offsetof(zoetrix_options, screen_height), 20},
      {"options.on_warning", offsetof(zoetrix_options, on_warning), 24},
      {"options.warning_context", offsetof(zoetrix_options, warning_context), 32},
      {"sizeof options", sizeof(zoetrix_options), 40},
      {"input.delay", offsetof(zoetrix_input_options, delay), 0},
      {"input.disposal", offsetof(zoetrix_input_options, disposal), 4},
      {"input.transparent_colour", offsetof(zoetrix_input_options, transparent_colour), 8},
      {"sizeof input", sizeof(zoetrix_input_options), 16},
      {"frame.offset", offsetof(zoetrix_frame_info, offset), 0},
      {"frame.left", offsetof(zoetrix_frame_info, left), 8},
      {"frame.height", offsetof(zoetrix_frame_info, height), 20},
      {"frame.delay", offsetof(zoetrix_frame_info, delay), 24},
      {"frame.transparent", offsetof(zoetrix_frame_info, transparent), 32},
      {"frame.transparent_colour", offsetof(zoetrix_frame_info, transparent_colour), 40},
      {"frame.local_table", offsetof(zoetrix_frame_info, local_table), 48},
      {"frame.code_size", offsetof(zoetrix_frame_info, code_size), 56},
      {"frame.compressed_bytes", offsetof(zoetrix_frame_info, compressed_bytes), 64},
      {"frame.complete", offsetof(zoetrix_frame_info, complete), 72},
      {"sizeof frame", sizeof(zoetrix_frame_info), 80},
  };
  for (const auto& f : fields)
    EXPECT_EQ(f.at, f.expected) << f.field;
#else
  // Other builds report the test skipped rather than passed.
  GTEST_SKIP() << "the figures are a 64-bit Linux build's";
#endif
}

// Every error is its kind, worded as the command line words it, with the
// input it is about; the merge then takes no more.
TEST(Api, EveryErrorHasItsKindAndWords) {
  // kA is a small complete GIF; the cases below are cut or patched copies of it: 10 bytes end
  // inside the header, 19 bytes and ';' put the trailer before any image.
  const Bytes a = fixture::kA;
  // 31 bytes end inside the image data, the error being "EOF in data stream".
  const Bytes cut = a.substr(0, 31);
  Bytes size13 = a;
  // Byte 29 is read as the LZW minimum code size, here 13, one above the largest allowed.
  size13[29] = '\x0D';
  fixture::CodeWriter loop;
  // Each code goes in with its width in bits: 4, 6, 6 and 5, each 3 bits wide.
  for (const fixture::Code c : {fixture::Code{4, 3}, {6, 3}, {6, 3}, {5, 3}})
    loop.put(c.code, c.width);
  // The first 29 bytes, then a minimum code size of 2, so by GIF's LZW rules 4 is the clear code
  // and 5 the end code; the codes are wrapped in sub-blocks and the trailer ';' closes the file.
  const Bytes circular = a.substr(0, 29) + "\x02" + fixture::sub_blocks(loop.bytes()) + ";";
  // In wide.gif the screen size is patched to 0xFFFF by 0x012C, read little-endian as 65535x300,
  // which is 19,660,500 pixels, above the 16,777,216 an unoptimized screen may have; only that
  // case turns unoptimizing on.
  const struct {
    const char* name;
    std::vector<Input> inputs;
    zoetrix_kind kind;
    std::string words;
    int input;
    double unoptimize = 0;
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
      {"a screen too large to unoptimize",
       {{"a", a, defaults()},
        {"wide.gif", a.substr(0, 6) + "\xFF\xFF\x2C\x01" + a.substr(10), defaults()}},
       ZOETRIX_ERROR_TOO_LARGE_TO_UNOPTIMIZE,
       "wide.gif: its screen of 65535x300 pixels is too large to unoptimize "
       "(ZOETRIX_SETTING_UNOPTIMIZE composes at most 16777216 pixels); merge it without "
       "ZOETRIX_SETTING_UNOPTIMIZE\n",
       1,
       1},
      {"nothing added",
       {},
       ZOETRIX_ERROR_NOTHING_TO_MERGE,
       zoetrix::wording(zoetrix::Message(zoetrix::MessageKind::NothingToMerge), Audience::Library),
       -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case runs on its own merge, with its own unoptimize value.
    const Result r = merge(c.inputs, run_options(), Audience::Library, 0, c.unoptimize);
    EXPECT_EQ(r.kind, c.kind) << r.message;
    EXPECT_TRUE(zoetrix_is_error(r.kind));
    EXPECT_EQ(r.message, c.words);
    // The input is counted from 0 (x.png, the second input, is 1), and -1 when the error is about
    // no input.
    EXPECT_EQ(r.error_input, c.input);
  }
}

// A merge ends at its first error, whose words and input stay for
// zoetrix_merge_message and zoetrix_merge_error_input: every later call
// returns ZOETRIX_ERROR_MERGE_ENDED and changes neither.
TEST(Api, TheErrorThatEndsTheMergeIsKept) {
  const Bytes a = fixture::kA;
  const Bytes anim = gifs::animation();
  // Any non-zero return refuses the bytes; 7 reappears in the message.
  const zoetrix_write_fn refuse = [](void*, const unsigned char*, size_t) { return 7; };
  // Fails on the very first call.
  const zoetrix_read_fn broken = [](void*, unsigned char*, size_t) -> long { return -1; };
  // Reports the end of the input on its first call.
  const zoetrix_read_fn empty = [](void*, unsigned char*, size_t) -> long { return 0; };
  using Start = std::function<zoetrix_kind(zoetrix_merge*)>;
  const struct {
    const char* name;
    zoetrix_write_fn write;
    Start start;
    zoetrix_kind kind;
    std::string words;
    int input;
  } cases[] = {
      {"a write function that refuses the bytes", refuse,
       [&](zoetrix_merge* m) {
         // The write happens while the input is added, so the refusal comes back from the add, not
         // from finish.
         return zoetrix_merge_add_memory(m, a.data(), a.size(), "a", nullptr);
       },
       ZOETRIX_ERROR_CANNOT_WRITE, "Can't write the output: the write function returned 7, not 0\n",
       -1},
      {"a read function that fails", nullptr,
       [&](zoetrix_merge* m) {
         // The reader fails at once, so the only input, number 0, is the one named.
         return zoetrix_merge_add_reader(m, broken, nullptr, "pipe", nullptr);
       },
       ZOETRIX_ERROR_CANNOT_OPEN_INPUT, "Can't read pipe: the read function failed\n", 0},
      {"the second input no GIF", nullptr,
       [&](zoetrix_merge* m) {
         // Its result is not checked; the second add is input 1.
         zoetrix_merge_add_memory(m, a.data(), a.size(), "a", nullptr);
         return zoetrix_merge_add_memory(m, "\x89PNG", 4, "b.png", nullptr);
       },
       ZOETRIX_ERROR_NOT_A_GIF, "b.png is not a GIF file\n", 1},
      {"frames beyond the input's", nullptr,
       [&](zoetrix_merge* m) {
         // The selection "5" asks for a frame of an input that has only frames 0 to 2.
         return zoetrix_merge_add_memory_frames(m, anim.data(), anim.size(), "anim.gif", nullptr,
                                                "5");
       },
       ZOETRIX_ERROR_SELECTION_OUT_OF_RANGE,
       "anim.gif#5 selects frames that anim.gif does not have: it has 3 frames, #0 to #2 (#-1 is "
       "the last)\n",
       0},
      {"a merge finished", nullptr,
       [&](zoetrix_merge* m) {
         zoetrix_merge_add_memory(m, a.data(), a.size(), "a", nullptr);
         zoetrix_merge_finish(m);
         // The first finish ends the merge; the second is the error kept, about no input.
         return zoetrix_merge_finish(m);
       },
       ZOETRIX_ERROR_MERGE_ENDED, "The merge has ended; make a new one\n", -1},
  };
  // Calls made after the end, each expected to return ZOETRIX_ERROR_MERGE_ENDED; the NULL data
  // case shows that an ended merge answers so before it looks at its arguments.
  const std::function<zoetrix_kind(zoetrix_merge*)> later[] = {
      [](zoetrix_merge* m) { return zoetrix_merge_set_speed(m, 2); },
      [](zoetrix_merge* m) { return zoetrix_merge_set_bounce(m, 1); },
      [](zoetrix_merge* m) { return zoetrix_merge_set(m, ZOETRIX_SETTING_BORROW_INPUTS, 1); },
      [&](zoetrix_merge* m) {
        return zoetrix_merge_add_memory(m, a.data(), a.size(), "c", nullptr);
      },
      [&](zoetrix_merge* m) {
        return zoetrix_merge_add_memory_frames(m, anim.data(), anim.size(), "c", nullptr, "0");
      },
      [&](zoetrix_merge* m) { return zoetrix_merge_add_reader(m, empty, nullptr, "c", nullptr); },
      [&](zoetrix_merge* m) { return zoetrix_merge_add_memory(m, nullptr, 5, "c", nullptr); },
      [](zoetrix_merge* m) { return zoetrix_merge_finish(m); },
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // No options; a NULL write keeps the output, and the refuse case gets the refusing one.
    zoetrix_merge* m = zoetrix_merge_create(nullptr, c.write, nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(c.start(m), c.kind);
    for (const auto& call : later)
      EXPECT_EQ(call(m), ZOETRIX_ERROR_MERGE_ENDED);
    // The later calls leave the first error's words and input as they were.
    EXPECT_EQ(zoetrix_merge_message(m), c.words);
    EXPECT_EQ(zoetrix_merge_error_input(m), c.input);
    zoetrix_merge_free(m);
  }
  // Without a merge there is nowhere to keep words, only the kind is returned.
  EXPECT_EQ(zoetrix_merge_add_memory(nullptr, a.data(), a.size(), "a", nullptr),
            ZOETRIX_ERROR_INVALID_ARGUMENT);
  // Called with NULL; the test only goes on if it returns.
  zoetrix_merge_free(nullptr);
}

// A value out of range ends the merge with ZOETRIX_ERROR_INVALID_ARGUMENT
// and words that name the field and its range. zoetrix_merge_open gives
// those words for an option of the merge; zoetrix_merge_create, NULL.
TEST(Api, ValuesOutOfRangeNameTheirFieldAndRange) {
  const Bytes a = fixture::kA;
  const zoetrix_read_fn empty = [](void*, unsigned char*, size_t) -> long { return 0; };
  // Default input options with one field changed by `set`.
  const auto with_input = [](std::function<void(zoetrix_input_options&)> set) {
    zoetrix_input_options o = defaults();
    set(o);
    return o;
  };
  // 70000 is above the largest delay, 65535.
  const zoetrix_input_options long_delay = with_input([](auto& o) { o.delay = 70000; });
  // 8 is one above the largest disposal, 7.
  const zoetrix_input_options disposal_8 = with_input([](auto& o) { o.disposal = 8; });
  // 1 << 24 is 16777216, one above 0xFFFFFF (16777215).
  const zoetrix_input_options no_colour =
      with_input([](auto& o) { o.transparent_colour = 1 << 24; });
  using Call = std::function<zoetrix_kind(zoetrix_merge*)>;
  const struct {
    const char* name;
    zoetrix_options options;
    Call call;  // after a merge opened with `options`; none: the open itself fails
    std::string words;
    int input;
  } cases[] = {
      {"a loop count", run_options([](auto& o) { o.loop_count = 70000; }), nullptr,
       "zoetrix_options.loop_count is 70000; it must be -1 (no loop block), 0 (for ever) or 1 to "
       "65535",
       -1},
      {"a screen", run_options([](auto& o) { o.screen = 3; }), nullptr,
       "zoetrix_options.screen is 3; it must be ZOETRIX_SCREEN_FIRST, ZOETRIX_SCREEN_FIT or "
       "ZOETRIX_SCREEN_SIZE",
       -1},
      {"a screen size without its width", run_options([](auto& o) {
         // Width is left as options init leaves it, which the message gives as 0.
         o.screen = ZOETRIX_SCREEN_SIZE;
         o.screen_height = 10;
       }),
       nullptr, "zoetrix_options.screen_width is 0; it must be 1 to 65535 with ZOETRIX_SCREEN_SIZE",
       -1},
      {"a screen too high", run_options([](auto& o) {
         // The width is valid, so only the height is named.
         o.screen = ZOETRIX_SCREEN_SIZE;
         o.screen_width = 10;
         o.screen_height = 70000;
       }),
       nullptr,
       "zoetrix_options.screen_height is 70000; it must be 1 to 65535 with ZOETRIX_SCREEN_SIZE",
       -1},
      {"an input's delay", run_options(),
       [&](zoetrix_merge* m) {
         // The check comes with the add, before any frame is merged.
         return zoetrix_merge_add_memory(m, a.data(), a.size(), "a.gif", &long_delay);
       },
       "zoetrix_input_options.delay of a.gif is 70000; it must be -1 (each frame's own with "
       "all_frames, else 50) or 0 to 65535",
       0},
      {"an input's disposal", run_options(),
       [&](zoetrix_merge* m) {
         // The disposal is named even though the read function would end the input at once.
         return zoetrix_merge_add_reader(m, empty, nullptr, "r.gif", &disposal_8);
       },
       "zoetrix_input_options.disposal of r.gif is 8; it must be -1 (each frame's own with "
       "all_frames, else 2) or 0 to 7",
       0},
      {"an input's transparent colour", run_options(),
       [&](zoetrix_merge* m) {
         // With no name the input is worded as "input 1", counting from 1, while the error input
         // reported is 0.
         return zoetrix_merge_add_memory_frames(m, a.data(), a.size(), nullptr, &no_colour, "0");
       },
       "zoetrix_input_options.transparent_colour of input 1 is 16777216; it must be -1 (the "
       "input's own) or 0x000000 to 0xFFFFFF",
       0},
      {"no data", run_options(),
       [](zoetrix_merge* m) { return zoetrix_merge_add_memory(m, nullptr, 10, nullptr, nullptr); },
       "the data of input 1 is NULL; it must be the address of its 10 bytes", 0},
      {"no read function", run_options(),
       [](zoetrix_merge* m) { return zoetrix_merge_add_reader(m, nullptr, nullptr, "p", nullptr); },
       "the read function of p is NULL; it must be a zoetrix_read_fn", 0},
      {"a speed", run_options(),
       [](zoetrix_merge* m) { return zoetrix_merge_set_speed(m, 0.0001); },
       "ZOETRIX_SETTING_SPEED is 0.0001; it must be 0.001 to 1000", -1},
      {"a speed that is no number", run_options(),
       [](zoetrix_merge* m) { return zoetrix_merge_set_speed(m, std::nan("")); },
       "ZOETRIX_SETTING_SPEED is nan; it must be 0.001 to 1000", -1},
      {"a flag", run_options(),
       [](zoetrix_merge* m) { return zoetrix_merge_set(m, ZOETRIX_SETTING_BORROW_INPUTS, 0.5); },
       "ZOETRIX_SETTING_BORROW_INPUTS is 0.5; it must be 0 or 1", -1},
      {"a setting from a later version", run_options(),
       [](zoetrix_merge* m) { return zoetrix_merge_set(m, 99, 1); },
       "the setting is 99; it must be a zoetrix_setting this library (" ZOETRIX_VERSION_STRING
       ") knows",
       -1},
      {"a setting after the first input", run_options(),
       [&](zoetrix_merge* m) {
         zoetrix_merge_add_memory(m, a.data(), a.size(), "a", nullptr);
         return zoetrix_merge_set_bounce(m, 1);
       },
       "ZOETRIX_SETTING_BOUNCE is set after the first input was added; set it before the first "
       "input",
       -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    zoetrix_merge* m = nullptr;
    // Unlike zoetrix_merge_create, open hands back a merge even when the options are out of range,
    // so its message can be read.
    const zoetrix_kind opened = zoetrix_merge_open(&m, &c.options, nullptr, nullptr);
    ASSERT_NE(m, nullptr);
    // For cases with a call, the call's result is checked; otherwise the open's own.
    EXPECT_EQ(c.call ? c.call(m) : opened, ZOETRIX_ERROR_INVALID_ARGUMENT);
    // The case words are given without their closing newline, which every message carries.
    EXPECT_EQ(zoetrix_merge_message(m), c.words + "\n");
    EXPECT_EQ(zoetrix_merge_error_input(m), c.input);
    // An out-of-range value ends the merge like any other error.
    EXPECT_EQ(zoetrix_merge_finish(m), ZOETRIX_ERROR_MERGE_ENDED);
    zoetrix_merge_free(m);
    if (!c.call) {
      // For the same bad options create has no merge to return, only NULL.
      EXPECT_EQ(zoetrix_merge_create(&c.options, nullptr, nullptr), nullptr);
    }
  }
  // With nowhere to put the merge, open fails at once.
  EXPECT_EQ(zoetrix_merge_open(nullptr, nullptr, nullptr, nullptr), ZOETRIX_ERROR_INVALID_ARGUMENT);
}

// Warnings go to the warning function with the input they are about.
TEST(Api, WarningsNameTheirInput) {
  struct Heard {
    std::vector<std::tuple<zoetrix_kind, std::string, int>> warnings;
  } heard;
  zoetrix_options options = run_options();
  // A capture-less lambda, so it converts to the C function pointer; the context carries the Heard
  // collecting each call.
  options.on_warning = [](void* c, zoetrix_kind kind, const char* words, int input) {
    static_cast<Heard*>(c)->warnings.emplace_back(kind, words, input);
  };
  options.warning_context = &heard;
  zoetrix_merge* m = zoetrix_merge_create(&options, nullptr, nullptr);
  ASSERT_NE(m, nullptr);
  const Bytes a = fixture::kA;
  const Bytes b = fixture::kB;
  EXPECT_EQ(zoetrix_merge_add_memory(m, a.data(), a.size(), "a.gif", nullptr), ZOETRIX_OK);
  // With no name the second input is worded as "input 2".
  EXPECT_EQ(zoetrix_merge_add_memory(m, b.data(), b.size(), nullptr, nullptr), ZOETRIX_OK);
  EXPECT_EQ(zoetrix_merge_finish(m), ZOETRIX_OK);
  // The warning went to the function, and the merge's own count stays 0.
  EXPECT_EQ(zoetrix_merge_warning_count(m), 0u);
  zoetrix_merge_free(m);
  ASSERT_EQ(heard.warnings.size(), 1u);
  EXPECT_EQ(std::get<0>(heard.warnings[0]), ZOETRIX_WARNING_FRAME_OUTSIDE_SCREEN);
  // Its hint names the interface's own option.
  EXPECT_EQ(std::get<1>(heard.warnings[0]),
            "Frame of input 2 is 1x2 at 0,0 and reaches outside the 2x1 screen; viewers cut it "
            "off (ZOETRIX_SCREEN_FIT in zoetrix_options.screen makes room)\n");
  // The warning is about the second input, index 1 counting from 0.
  EXPECT_EQ(std::get<2>(heard.warnings[0]), 1);
  EXPECT_STREQ(zoetrix_kind_name(ZOETRIX_WARNING_FRAME_OUTSIDE_SCREEN), "frame-outside-screen");
  EXPECT_FALSE(zoetrix_is_error(ZOETRIX_WARNING_FRAME_OUTSIDE_SCREEN));
  // A kind the library does not know has no name, only NULL.
  EXPECT_EQ(zoetrix_kind_name(99), nullptr);
}

TEST(Api, VersionOfHeaderAndLibrary) {
  // The library built and the header compiled against must report one version, as a number and as
  // a string.
  EXPECT_EQ(zoetrix_version_number(), static_cast<unsigned>(ZOETRIX_VERSION_NUMBER));
  EXPECT_STREQ(zoetrix_version_string(), ZOETRIX_VERSION_STRING);
}

// Merges share nothing: two on two threads at once give what each gives
// alone.
TEST(Api, MergesOnSeveralThreads) {
  // Two different sets of inputs, the first merged with every frame and the second with defaults,
  // so the two threads do different work.
  const std::vector<Input> first = {{"a", gifs::big(160, 1), defaults()},
                                    {"b", gifs::animation(), defaults()}};
  const std::vector<Input> second = {{"c", gifs::interlaced(), defaults()},
                                     {"d", gifs::big(120, 2), defaults()}};
  const zoetrix_options every = run_options([](zoetrix_options& o) { o.all_frames = 1; });
  // The reference for each set, merged alone on this thread.
  const Result alone_first = merge(first, every);
  const Result alone_second = merge(second, run_options());
  ASSERT_EQ(alone_first.kind, ZOETRIX_OK);
  ASSERT_EQ(alone_second.kind, ZOETRIX_OK);
  // Twenty rounds, so the two threads overlap in many different ways.
  for (int round = 0; round < 20; ++round) {
    Result one, two;
    std::thread t1([&] { one = merge(first, every); });
    std::thread t2([&] { two = merge(second, run_options()); });
    t1.join();
    t2.join();
    // Any difference from the merge alone ends the test, naming the round.
    ASSERT_TRUE(one.out == alone_first.out) << "round " << round;
    ASSERT_TRUE(two.out == alone_second.out) << "round " << round;
  }
}

}  // namespace
