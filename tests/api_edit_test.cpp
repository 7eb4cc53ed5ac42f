// The C interface's frame selections, bounce, speed and inspection: the
// same bytes, warnings and reports as the command line for the same inputs
// and options, and every new error as its kind with the command line's
// words.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "api/api_internal.h"
#include "fixtures/engine_gifs.h"
#include "fixtures/fixture_gifs.h"
#include "fixtures/gif_fixture.h"
#include "fixtures/json.h"
#include "fixtures/merge_check.h"
#include "support/api_merge.h"
#include "support/cli.h"
#include "support/messages.h"
#include "zoetrix.h"

namespace {

namespace gifs = zoetrix::check::gifs;
using fixture::Bytes;
using Kind = zoetrix::MessageKind;

struct Added {
  const Bytes* bytes;
  std::string name;
  const char* frames;  // NULL: every frame; "plain": added with zoetrix_merge_add_memory
  int delay = -1;
};

using Result = fixture::ApiResult;

struct RunSetup {
  int all_frames = 0;
  int bounce = 0;
  double speed = 1;
  int exact_speed = 0;
  int optimize = 0;
  int unoptimize = 0;
};

// Merges through the interface, its messages in the program's words to
// compare them with the program's.
Result merge(const std::vector<Added>& inputs, const RunSetup& setup) {
  zoetrix_options options;
  zoetrix_options_init(&options);
  options.all_frames = setup.all_frames;
  zoetrix_merge* m = zoetrix_merge_create(&options, nullptr, nullptr);
  EXPECT_NE(m, nullptr);
  if (m == nullptr) return {};
  zoetrix::api::set_audience(m, zoetrix::Audience::CommandLine);
  EXPECT_EQ(zoetrix_merge_set_bounce(m, setup.bounce), ZOETRIX_OK);
  // Exactness before the speed: setting the speed keeps it.
  EXPECT_EQ(zoetrix_merge_set(m, ZOETRIX_SETTING_EXACT_SPEED, setup.exact_speed), ZOETRIX_OK);
  EXPECT_EQ(zoetrix_merge_set_speed(m, setup.speed), ZOETRIX_OK);
  EXPECT_EQ(zoetrix_merge_set(m, ZOETRIX_SETTING_OPTIMIZE, setup.optimize), ZOETRIX_OK);
  EXPECT_EQ(zoetrix_merge_set(m, ZOETRIX_SETTING_UNOPTIMIZE, setup.unoptimize), ZOETRIX_OK);
  zoetrix_kind kind = ZOETRIX_OK;
  for (const Added& in : inputs) {
    zoetrix_input_options o;
    zoetrix_input_options_init(&o);
    o.delay = in.delay;
    const bool plain = in.frames != nullptr && std::string(in.frames) == "plain";
    kind =
        plain ? zoetrix_merge_add_memory(m, in.bytes->data(), in.bytes->size(), in.name.c_str(), &o)
              : zoetrix_merge_add_memory_frames(m, in.bytes->data(), in.bytes->size(),
                                                in.name.c_str(), &o, in.frames);
    if (kind != ZOETRIX_OK) break;
  }
  return fixture::finish_merge(m, kind);
}

class ApiEditing : public testing::Test {
 protected:
  void SetUp() override {
    anim_ = gifs::animation();
    plain_ = gifs::plain87();
    anim_path_ = dir_.write("anim.gif", anim_);
    plain_path_ = dir_.write("plain.gif", plain_);
  }
  fixture::TempDir dir_;
  Bytes anim_, plain_;
  std::string anim_path_, plain_path_;
};

TEST_F(ApiEditing, SameBytesAsTheCommandLine) {
  const std::string& a = anim_path_;
  const std::string& p = plain_path_;
  const struct {
    const char* name;
    std::vector<std::string> args;
    RunSetup setup;
    std::vector<Added> inputs;
  } cases[] = {
      {"frames picked, backward and with a delay",
       {a + "#2-0", "-10", a + "#-1"},
       {},
       {{&anim_, a, "2-0"}, {&anim_, a, "-1", 10}}},
      {"every frame of a file after a first image",
       {p, a + "#0-"},
       {},
       {{&plain_, p, "plain"}, {&anim_, a, nullptr}}},
      {"a bounce of every frame", {"-a", "--bounce", a}, {1, 1}, {{&anim_, a, "plain"}}},
      {"a bounce of first images",
       {"--bounce", p, a, p},
       {0, 1},
       {{&plain_, p, "plain"}, {&anim_, a, "plain"}, {&plain_, p, "plain"}}},
      {"a bounce of picked frames",
       {"--bounce", a + "#1-2", p},
       {0, 1},
       {{&anim_, a, "1-2"}, {&plain_, p, "plain"}}},
      {"half speed", {"-a", "--speed=0.5", a}, {1, 0, 0.5}, {{&anim_, a, "plain"}}},
      {"a speed that rounds", {"--speed=0.3", a + "#0-1"}, {0, 0, 0.3}, {{&anim_, a, "0-1"}}},
      {"a speed that raises a small delay to 2",
       {"-a", "--speed=10", a},
       {1, 0, 10},
       {{&anim_, a, "plain"}}},
      {"an exact speed that keeps a small delay",
       {"-a", "--speed=10,exact", a},
       {1, 0, 10, 1},
       {{&anim_, a, "plain"}}},
      {"an exact speed that rounds",
       {"--speed=0.3,exact", a + "#0-1"},
       {0, 0, 0.3, 1},
       {{&anim_, a, "0-1"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Result api = merge(c.inputs, c.setup);
    ASSERT_EQ(api.kind, ZOETRIX_OK) << api.message;
    fixture::expect_as_the_program(c.args, api.out, api.warning_words());
  }
}

// Optimising and unoptimising give the program's bytes and words with -O
// and -U, through each way an input is added: merged at once, held for a
// look ahead or a bounce, picked. The size before optimising is the plain
// merge's.
TEST_F(ApiEditing, OptimizedAndUnoptimizedAsTheCommandLine) {
  Bytes moving, layered;
  for (const auto& c : zoetrix::check::engine_gifs::cases()) {
    if (std::string(c.name) == "one pixel changes") moving = c.gif;
    if (std::string(c.name) == "disposal 3 and 4") layered = c.gif;
  }
  const std::string m = dir_.write("moving.gif", moving);
  const std::string l = dir_.write("layered.gif", layered);
  const struct {
    const char* name;
    std::vector<std::string> args;
    RunSetup setup;
    std::vector<Added> inputs;
  } cases[] = {
      {"optimised, merged at once",
       {"-O", m, l},
       {.optimize = 1},
       {{&moving, m, "plain"}, {&layered, l, "plain"}}},
      {"optimised, every frame held",
       {"-O", "-a", m, l},
       {.all_frames = 1, .optimize = 1},
       {{&moving, m, "plain"}, {&layered, l, "plain"}}},
      {"unoptimised frames picked backward",
       {"-U", l + "#3-0", m + "#1"},
       {.unoptimize = 1},
       {{&layered, l, "3-0"}, {&moving, m, "1"}}},
      {"unoptimised first images, merged at once",
       {"-U", l, m},
       {.unoptimize = 1},
       {{&layered, l, "plain"}, {&moving, m, "plain"}}},
      {"unoptimised, bounced and optimised",
       {"-U", "-O", "-a", "--bounce", l, m},
       {.all_frames = 1, .bounce = 1, .optimize = 1, .unoptimize = 1},
       {{&layered, l, "plain"}, {&moving, m, "plain"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Result api = merge(c.inputs, c.setup);
    ASSERT_EQ(api.kind, ZOETRIX_OK) << api.message;
    fixture::expect_as_the_program(c.args, api.out, api.warning_words());
    RunSetup plain = c.setup;
    plain.optimize = 0;
    const Result unchanged = merge(c.inputs, plain);
    EXPECT_EQ(api.size_before_optimizing, unchanged.out.size());
    if (c.setup.optimize == 0) {
      EXPECT_EQ(api.out, unchanged.out);
    } else {
      EXPECT_LT(api.out.size(), api.size_before_optimizing);
    }
  }
}

// A caller that reads each file into the same buffer adds another input at
// the same address: its frames keep their own colours and are warned of as
// another file's, as the command line does with two files.
TEST_F(ApiEditing, ABufferReusedForAnotherFile) {
  Bytes other = anim_;
  for (std::size_t i = 13; i < 13 + 3 * 4; ++i)
    other[i] = static_cast<char>(~other[i]);
  const std::string other_path = dir_.write("other.gif", other);

  Bytes buffer = anim_;
  zoetrix_merge* m = zoetrix_merge_create(nullptr, nullptr, nullptr);
  ASSERT_NE(m, nullptr);
  zoetrix::api::set_audience(m, zoetrix::Audience::CommandLine);
  EXPECT_EQ(zoetrix_merge_add_memory_frames(m, buffer.data(), buffer.size(), anim_path_.c_str(),
                                            nullptr, "0"),
            ZOETRIX_OK);
  buffer = other;
  for (const char* frame : {"2", "1"}) {
    EXPECT_EQ(zoetrix_merge_add_memory_frames(m, buffer.data(), buffer.size(), other_path.c_str(),
                                              nullptr, frame),
              ZOETRIX_OK);
  }
  const Result made = fixture::finish_merge(m, ZOETRIX_OK);
  EXPECT_EQ(made.kind, ZOETRIX_OK) << made.message;
  fixture::expect_as_the_program({anim_path_ + "#0", other_path + "#2", other_path + "#1"},
                                 made.out, made.warning_words());
}

// A merge that holds its inputs copies their bytes, so that the caller may
// reuse its buffer at once; with ZOETRIX_SETTING_BORROW_INPUTS it reads them
// where they are, until finish. Either way the animation is the program's.
TEST_F(ApiEditing, HeldInputsCopiedOrBorrowed) {
  for (const int borrow : {0, 1}) {
    SCOPED_TRACE(borrow ? "borrowed" : "copied");
    Bytes buffer = anim_;
    zoetrix_merge* m = zoetrix_merge_create(nullptr, nullptr, nullptr);
    ASSERT_NE(m, nullptr);
    zoetrix::api::set_audience(m, zoetrix::Audience::CommandLine);
    ASSERT_EQ(zoetrix_merge_set_bounce(m, 1), ZOETRIX_OK);
    ASSERT_EQ(zoetrix_merge_set(m, ZOETRIX_SETTING_BORROW_INPUTS, borrow), ZOETRIX_OK);
    ASSERT_EQ(zoetrix_merge_add_memory_frames(m, buffer.data(), buffer.size(), anim_path_.c_str(),
                                              nullptr, "0-1"),
              ZOETRIX_OK);
    ASSERT_EQ(
        zoetrix_merge_add_memory(m, plain_.data(), plain_.size(), plain_path_.c_str(), nullptr),
        ZOETRIX_OK);
    if (!borrow) buffer.assign(buffer.size(), 'x');
    const Result made = fixture::finish_merge(m, ZOETRIX_OK);
    ASSERT_EQ(made.kind, ZOETRIX_OK) << made.message;
    fixture::expect_as_the_program({"--bounce", anim_path_ + "#0-1", plain_path_}, made.out,
                                   made.warning_words());
  }
}

TEST_F(ApiEditing, ErrorsOfSelectionsAndSettings) {
  const Result bad = merge({{&plain_, "p.gif", "plain"}, {&anim_, "a.gif", "1-x"}}, {});
  EXPECT_EQ(bad.kind, ZOETRIX_ERROR_BAD_SELECTION);
  zoetrix::Message malformed(Kind::BadSelection, "a.gif#1-x");
  malformed.detail = "1-x";
  EXPECT_EQ(bad.message, zoetrix::wording(malformed));
  EXPECT_EQ(bad.error_input, 1);

  // A selection beyond the input's frames is refused by the add, also by a
  // merge that holds its inputs until finish.
  zoetrix::Message out_of_range(Kind::SelectionOutOfRange, "a.gif");
  out_of_range.detail = "1-3";
  out_of_range.number[0] = 3;
  const struct {
    const char* name;
    int loop_count;
    int screen;
    int bounce;
  } setups[] = {
      {"written as it is added", 0, ZOETRIX_SCREEN_FIRST, 0},
      {"held to find the loop count", -1, ZOETRIX_SCREEN_FIRST, 0},
      {"held to fit the screen", 0, ZOETRIX_SCREEN_FIT, 0},
      {"held to bounce", 0, ZOETRIX_SCREEN_FIRST, 1},
  };
  for (const auto& setup : setups) {
    SCOPED_TRACE(setup.name);
    zoetrix_options options;
    zoetrix_options_init(&options);
    options.loop_count = setup.loop_count;
    options.screen = setup.screen;
    zoetrix_merge* m = zoetrix_merge_create(&options, nullptr, nullptr);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(zoetrix_merge_set_bounce(m, setup.bounce), ZOETRIX_OK);
    ASSERT_EQ(zoetrix_merge_add_memory(m, plain_.data(), plain_.size(), "p.gif", nullptr),
              ZOETRIX_OK);
    EXPECT_EQ(
        zoetrix_merge_add_memory_frames(m, anim_.data(), anim_.size(), "a.gif", nullptr, "1-3"),
        ZOETRIX_ERROR_SELECTION_OUT_OF_RANGE);
    EXPECT_EQ(zoetrix_merge_message(m), zoetrix::wording(out_of_range));
    EXPECT_EQ(zoetrix_merge_error_input(m), 1);
    zoetrix_merge_free(m);
  }
  EXPECT_TRUE(zoetrix_is_error(ZOETRIX_ERROR_SELECTION_OUT_OF_RANGE));
  EXPECT_STREQ(zoetrix_kind_name(ZOETRIX_ERROR_BAD_SELECTION), "bad-selection");
  EXPECT_STREQ(zoetrix_kind_name(ZOETRIX_WARNING_REORDERED_FRAME_DEPENDS),
               "reordered-frame-depends");
  EXPECT_STREQ(zoetrix_kind_name(ZOETRIX_WARNING_DELAY_ROUNDED), "delay-rounded");
  EXPECT_STREQ(zoetrix_kind_name(ZOETRIX_WARNING_ENDS_WITHOUT_TRAILER), "ends-without-trailer");
  EXPECT_STREQ(zoetrix_kind_name(ZOETRIX_WARNING_IMAGE_CUT_SHORT), "image-cut-short");
  EXPECT_STREQ(zoetrix_kind_name(ZOETRIX_WARNING_PIXELS_PAST_END), "pixels-past-end");
  EXPECT_STREQ(zoetrix_kind_name(ZOETRIX_WARNING_SMALL_DELAY), "small-delay");
  EXPECT_STREQ(zoetrix_kind_name(ZOETRIX_WARNING_DELAY_RAISED), "delay-raised");
  EXPECT_FALSE(zoetrix_is_error(ZOETRIX_WARNING_DELAY_TOO_LONG));

  // The bounce and the speed are set before the first input.
  zoetrix_merge* m = zoetrix_merge_create(nullptr, nullptr, nullptr);
  EXPECT_EQ(zoetrix_merge_set_speed(m, 0.0001), ZOETRIX_ERROR_INVALID_ARGUMENT);
  zoetrix_merge_free(m);
  m = zoetrix_merge_create(nullptr, nullptr, nullptr);
  EXPECT_EQ(zoetrix_merge_add_memory(m, plain_.data(), plain_.size(), "p", nullptr), ZOETRIX_OK);
  EXPECT_EQ(zoetrix_merge_set_bounce(m, 1), ZOETRIX_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(zoetrix_merge_finish(m), ZOETRIX_ERROR_MERGE_ENDED);
  zoetrix_merge_free(m);
  EXPECT_EQ(zoetrix_merge_set_bounce(nullptr, 1), ZOETRIX_ERROR_INVALID_ARGUMENT);
}

// Inspection gives what --info and --info=json give for the same input,
// and each frame and problem one by one.
TEST_F(ApiEditing, InspectionAsTheCommandLineReportsIt) {
  Bytes damaged = anim_;
  const auto layouts = zoetrix::check::read_all_layouts(anim_);
  damaged[layouts[1].data_begin] = '\x0D';
  const std::string damaged_path = dir_.write("damaged.gif", damaged);
  for (const auto& [bytes, path] :
       {std::pair{&anim_, anim_path_}, {&plain_, plain_path_}, {&damaged, damaged_path}}) {
    SCOPED_TRACE(path);
    zoetrix_info* info = zoetrix_inspect_memory(bytes->data(), bytes->size(), path.c_str());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(zoetrix_info_json(info), fixture::zoetrix({"--info=json", path}).out);
    EXPECT_EQ(zoetrix_info_text(info), fixture::zoetrix({"--info", path}).out);
    EXPECT_EQ(zoetrix_info_damaged(info), bytes == &damaged ? 1 : 0);
    zoetrix_info_free(info);
  }

  zoetrix_info* info = zoetrix_inspect_memory(anim_.data(), anim_.size(), nullptr);
  ASSERT_EQ(zoetrix_info_frame_count(info), 3u);
  long long value = 0;
  EXPECT_EQ(zoetrix_info_frame_value(info, 0, 99, &value), ZOETRIX_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(zoetrix_info_frame_value(info, 3, ZOETRIX_FRAME_OFFSET, &value),
            ZOETRIX_ERROR_INVALID_ARGUMENT);
  zoetrix_frame_info f;
  ASSERT_EQ(zoetrix_info_frame(info, 0, &f), ZOETRIX_OK);
  const fixture::Rgb c = gifs::colours(4, 7)[3];
  EXPECT_EQ(f.delay, 12);
  EXPECT_EQ(f.disposal, 1);
  EXPECT_EQ(f.transparent, 3);
  EXPECT_EQ(f.transparent_colour, c.r << 16 | c.g << 8 | c.b);
  EXPECT_EQ(f.width, 12u);
  EXPECT_EQ(f.code_size, 2);
  EXPECT_EQ(f.compressed_bytes, layouts[0].data.size());
  EXPECT_EQ(f.offset, layouts[0].data_begin - 10);
  EXPECT_EQ(f.complete, 1);
  ASSERT_EQ(zoetrix_info_frame(info, 2, &f), ZOETRIX_OK);
  EXPECT_EQ(f.delay, -1);
  EXPECT_EQ(f.left, 4u);
  EXPECT_EQ(zoetrix_info_frame(info, 3, &f), ZOETRIX_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(zoetrix_info_problem_count(info), 0u);
  EXPECT_NE(std::string(zoetrix_info_json(info)).find("\n      \"name\": \"input\",\n"),
            std::string::npos);
  zoetrix_info_free(info);

  info = zoetrix_inspect_memory(damaged.data(), damaged.size(), "d.gif");
  ASSERT_EQ(zoetrix_info_problem_count(info), 1u);
  zoetrix_kind kind;
  long frame = 0;
  zoetrix::Message size13(Kind::CodeSizeTooLarge, "d.gif");
  size13.frame = 1;
  size13.number[0] = 13;
  EXPECT_EQ(zoetrix_info_problem(info, 0, &kind, &frame), zoetrix::wording(size13));
  EXPECT_EQ(kind, ZOETRIX_ERROR_CODE_SIZE_TOO_LARGE);
  EXPECT_EQ(frame, 1);
  EXPECT_EQ(zoetrix_info_problem(info, 1, &kind, &frame), nullptr);
  zoetrix_info_free(info);
}

// One GIF of 8x6 frames whose codes draw other than 48 pixels, or draw them
// without an end code: cut short at the end code and at the terminator,
// every pixel without an end code, a row past the last pixel.
Bytes short_and_long_frames() {
  fixture::GifSpec g;
  g.width = 8;
  g.height = 6;
  g.global_table = gifs::colours(64, 5);
  for (const auto& [drawn, end_code] :
       {std::pair<std::size_t, bool>{40, true}, {40, false}, {48, false}, {56, true}}) {
    fixture::ImageSpec im;
    im.width = g.width;
    im.height = g.height;
    im.pixels = gifs::noise(drawn, 64, 11);
    im.lzw.min_code_size = 6;
    im.lzw.end_code = end_code;
    g.images.push_back(im);
  }
  return fixture::make_gif(g);
}

// Every frame field says what --info=json says of the frame, on frames
// whole and damaged in each way the fixture builder makes, and on frames
// whose codes draw fewer or more pixels than the image has.
TEST_F(ApiEditing, FrameFieldsAsTheJsonHasThem) {
  const auto layouts = zoetrix::check::read_all_layouts(anim_);
  Bytes damaged = anim_;
  damaged[layouts[1].data_begin] = '\x0D';                 // a code size above 12
  Bytes cut = anim_.substr(0, layouts[2].data_begin + 4);  // the input ends in the data
  Bytes after_end = plain_;
  after_end.insert(after_end.size() - 2, "\x01\x00", 2);  // a sub-block after the end code
  Bytes short_and_long = short_and_long_frames();
  const struct {
    zoetrix_frame_field field;
    const char* key;
  } fields[] = {
      {ZOETRIX_FRAME_OFFSET, "offset"},
      {ZOETRIX_FRAME_LEFT, "left"},
      {ZOETRIX_FRAME_TOP, "top"},
      {ZOETRIX_FRAME_WIDTH, "width"},
      {ZOETRIX_FRAME_HEIGHT, "height"},
      {ZOETRIX_FRAME_DELAY, "delay"},
      {ZOETRIX_FRAME_DISPOSAL, "disposal"},
      {ZOETRIX_FRAME_TRANSPARENT, "transparent_index"},
      {ZOETRIX_FRAME_TRANSPARENT_COLOUR, "transparent_colour"},
      {ZOETRIX_FRAME_LOCAL_TABLE, "local_table"},
      {ZOETRIX_FRAME_INTERLACED, "interlaced"},
      {ZOETRIX_FRAME_CODE_SIZE, "code_size"},
      {ZOETRIX_FRAME_COMPRESSED_BYTES, "compressed_bytes"},
      {ZOETRIX_FRAME_COMPLETE, "complete"},
      {ZOETRIX_FRAME_DATA_END, "data_end"},
      {ZOETRIX_FRAME_DATA_END_AT, "data_end_at"},
      {ZOETRIX_FRAME_BYTES_AFTER_END_CODE, "bytes_after_end_code"},
      {ZOETRIX_FRAME_BYTES_AFTER_END_CODE_AT, "bytes_after_end_code_at"},
      {ZOETRIX_FRAME_CUT_AFTER_END_CODE, "cut_after_end_code"},
      {ZOETRIX_FRAME_CODE_BEYOND_TABLE_AT, "code_beyond_table_at"},
      {ZOETRIX_FRAME_DAMAGED_CODE_AT, "damaged_code_at"},
      {ZOETRIX_FRAME_PIXELS, "pixels"},
      {ZOETRIX_FRAME_CUT_SHORT_AT, "cut_short_at"},
      {ZOETRIX_FRAME_PAST_LAST_PIXEL_AT, "past_last_pixel_at"},
  };
  ASSERT_EQ(std::size(fields), static_cast<std::size_t>(zoetrix::api::kFrameFields));
  const char* const ends[] = {"end-code", "terminator", "end-of-input", "corrupt", "not-read"};
  // A JSON value as a field gives it: null -1, false 0, true 1, a colour
  // 0xRRGGBB, a data end its number.
  const auto as_field = [&](const fixture::json::Value& v) -> long long {
    using Type = fixture::json::Value::Type;
    if (v.is(Type::Null)) return -1;
    if (v.is(Type::Bool)) return v.boolean ? 1 : 0;
    if (v.is(Type::Number)) return v.integer();
    if (v.text.starts_with("#")) return std::stoll(v.text.substr(1), nullptr, 16);
    return std::find(std::begin(ends), std::end(ends), v.text) - std::begin(ends);
  };
  for (const auto& [name, bytes] : {std::pair{"anim.gif", &anim_},
                                    {"damaged.gif", &damaged},
                                    {"cut.gif", &cut},
                                    {"after-end.gif", &after_end},
                                    {"short-and-long.gif", &short_and_long}}) {
    SCOPED_TRACE(name);
    const std::string path = dir_.write(name, *bytes);
    const auto json = fixture::json::Parser(fixture::zoetrix({"--info=json", path}).out).document();
    const auto& frames = json["files"][0]["frames"];
    if (bytes == &short_and_long) {
      // Its frames are what they are made to be: two cut short, a row too many.
      using Type = fixture::json::Value::Type;
      EXPECT_FALSE(frames[0]["cut_short_at"].is(Type::Null));
      EXPECT_FALSE(frames[1]["cut_short_at"].is(Type::Null));
      EXPECT_FALSE(frames[3]["past_last_pixel_at"].is(Type::Null));
    }
    zoetrix_info* info = zoetrix_inspect_memory(bytes->data(), bytes->size(), path.c_str());
    ASSERT_EQ(zoetrix_info_frame_count(info), frames.items.size());
    for (std::size_t i = 0; i < frames.items.size(); ++i) {
      for (const auto& f : fields) {
        long long value = -2;
        ASSERT_EQ(zoetrix_info_frame_value(info, i, f.field, &value), ZOETRIX_OK);
        EXPECT_EQ(value, as_field(frames[i][f.key])) << "#" << i << " " << f.key;
      }
    }
    zoetrix_info_free(info);
  }
}

// Through a read function one byte at a time the report is the same; a read
// function that fails is the first problem.
TEST_F(ApiEditing, InspectionThroughAReadFunction) {
  struct Source {
    const Bytes* bytes;
    std::size_t at = 0;
    bool fail_at_end = false;
  };
  const zoetrix_read_fn read_one = [](void* c, unsigned char* buffer, size_t) -> long {
    auto* s = static_cast<Source*>(c);
    if (s->at == s->bytes->size()) return s->fail_at_end ? -1 : 0;
    buffer[0] = static_cast<unsigned char>((*s->bytes)[s->at++]);
    return 1;
  };
  Source whole{&anim_};
  zoetrix_info* read = zoetrix_inspect_reader(read_one, &whole, "a.gif");
  zoetrix_info* held = zoetrix_inspect_memory(anim_.data(), anim_.size(), "a.gif");
  EXPECT_STREQ(zoetrix_info_json(read), zoetrix_info_json(held));
  zoetrix_info_free(read);
  zoetrix_info_free(held);

  const Bytes half = anim_.substr(0, 40);
  Source failing{&half, 0, true};
  zoetrix_info* broken = zoetrix_inspect_reader(read_one, &failing, "pipe");
  ASSERT_GE(zoetrix_info_problem_count(broken), 1u);
  zoetrix_kind kind;
  EXPECT_STREQ(zoetrix_info_problem(broken, 0, &kind, nullptr),
               "Can't read pipe: the read function failed\n");
  EXPECT_EQ(kind, ZOETRIX_ERROR_CANNOT_OPEN_INPUT);
  EXPECT_EQ(zoetrix_info_damaged(broken), 1);
  zoetrix_info_free(broken);
}

}  // namespace
