// What goes beyond first frames: an output file, quiet runs, standard input,
// whole animations (-a), the screen's size, shared colour tables and the
// natural order of expanded patterns; through the real program, with giflib
// reading what it writes.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "fixtures/gif_fixture.h"
#include "support/animations.h"
#include "support/cli.h"
#include "support/decode.h"
#include "support/messages.h"

namespace {

namespace fs = std::filesystem;
using fixture::Bytes;
using fixture::Rgb;
using Lines = std::vector<std::string>;
using fixture::line_of;
using Kind = zoetrix::MessageKind;

using fixture::animation;
using fixture::image;

const std::vector<Rgb> kGreys = fixture::palette({{0, 0, 0}, {85, 85, 85}, {170, 170, 170}}, 1);
const std::vector<Rgb> kReds = fixture::palette({{40, 0, 0}, {120, 0, 0}, {250, 0, 0}}, 1);

class Features : public fixture::TwoFiles {
 protected:
  fixture::RunResult run(const std::vector<std::string>& args,
                         const fixture::RunOptions& options = {}) {
    return fixture::zoetrix(args, options);
  }
};

// -o writes the animation to a file that appears only when it is complete.
TEST_F(Features, OutputFile) {
  const auto piped = run({"-20", a_, b_});
  ASSERT_EQ(piped.status, 0) << piped.err;
  const std::string out = dir_.path() + "/anim.gif";

  const auto r = run({"-20", a_, "-o", out, b_});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, piped.err);
  EXPECT_EQ(fixture::read_file(out), piped.out);
  EXPECT_EQ(dir_.names(), (Lines{"a.gif", "anim.gif", "b.gif"}));

  // Replacing a file keeps its permissions, and --output= works alike.
  ASSERT_EQ(chmod(out.c_str(), 0640), 0);
  const auto again = run({"--output=" + out, b_, a_});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(fixture::read_file(out), run({b_, a_}).out);
  struct stat st {};
  ASSERT_EQ(stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// On any failure an existing output file stays as it was and no temporary
// file is left behind.
TEST_F(Features, OutputFileLeftAloneOnFailure) {
  const std::string out = dir_.write("anim.gif", "the old animation");
  const std::string cut = dir_.write("cut.gif", fixture::kA.substr(0, 31));
  const struct {
    const char* name;
    std::vector<std::string> args;
    Bytes last_line;
  } cases[] = {
      {"damage found while merging", {a_, cut, "-o", out}, line_of(Kind::DataCutShort, cut)},
      {"a missing input",
       {a_, "missing.gif", "-o", out},
       line_of(Kind::CannotOpenInput, "missing.gif")},
      {"a bad option",
       {"-o", out, a_, "-d8"},
       "Bad option -d8: the disposal 8 is too large; a disposal is 0 to 7: 0 none, 1 leave the "
       "frame, 2 restore the background, 3 restore what was there before; see zoetrix --help"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = run(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(fixture::last_line_after_banner(r.err), c.last_line);
    EXPECT_EQ(fixture::read_file(out), "the old animation");
    EXPECT_EQ(dir_.names(), (Lines{"a.gif", "anim.gif", "b.gif", "cut.gif"}));
  }
  const std::string nowhere = dir_.path() + "/no/such/dir/anim.gif";
  const auto r = run({a_, "-o", nowhere});
  EXPECT_EQ(r.status, 1);
  zoetrix::Message cannot(Kind::CannotCreate, nowhere);
  cannot.detail = "No such file or directory";
  EXPECT_EQ(fixture::last_line_after_banner(r.err) + "\n", zoetrix::wording(cannot));
}

// The output file may be one of the inputs: it is read whole before it is
// replaced, so an animation can be edited in place.
TEST_F(Features, OutputFileMayBeAnInput) {
  const std::string out = dir_.write("anim.gif", fixture::kA);
  const Bytes both = run({a_, b_}).out;
  const auto r = run({"-o", out, out, b_});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(fixture::read_file(out), both);
  EXPECT_EQ(r.err.find("Leaving out"), std::string::npos) << r.err;
}

// -q leaves out the banner, the echo and the "Merging" lines, not warnings.
TEST_F(Features, Quiet) {
  const auto loud = run({"-20", a_, b_});
  for (const char* quiet : {"-q", "--quiet"}) {
    SCOPED_TRACE(quiet);
    const auto r = run({"-20", a_, quiet, b_});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, loud.out);
    EXPECT_EQ(r.err, "Frame of " + b_ +
                         " is 1x2 at 0,0 and reaches outside the 2x1 screen; viewers cut it off "
                         "(--screen=fit makes room)\n");
  }
  const auto bad = run({"-q", "-x"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err.rfind("Unknown option -x: ", 0), 0u) << bad.err;
}

// "-" reads one GIF from standard input.
TEST_F(Features, StandardInput) {
  const fixture::RunOptions from_b{.stdin_from = b_};
  const auto r = run({"-q", a_, "-", "--screen=2x2"}, from_b);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, run({"-q", a_, b_, "--screen=2x2"}).out);
  const auto named = run({a_, "-"}, from_b);
  EXPECT_EQ(fixture::lines_after_banner(named.err).at(1), "Merging standard input ...");

  const auto twice = run({"-", "-"}, from_b);
  EXPECT_EQ(twice.status, 1);
  EXPECT_EQ(fixture::last_line_after_banner(twice.err),
            "Standard input (-) is named more than once; it can be read only once");
  const auto fit = run({"-q", "--screen=fit", a_, "-"}, from_b);
  ASSERT_EQ(fit.status, 0) << fit.err;
  EXPECT_EQ(fit.out, run({"-q", "--screen=fit", a_, b_}).out);
}

// Two animations joined with -a: every frame, with its own control block's
// delay, disposal and transparency where no option says otherwise, and the
// first input's loop count.
class AllFrames : public Features {
 protected:
  void SetUp() override {
    Features::SetUp();
    first_ = dir_.write("first.gif",
                        animation(6, 5, kGreys,
                                  {{fixture::loop_block(5) + fixture::graphic_control(0x05, 10, 2),
                                    image(0, 0, 6, 5, 1)},
                                   {fixture::graphic_control(0x08, 20, 0), image(1, 1, 3, 2, 2)},
                                   {fixture::comment("no control block"), image(2, 0, 4, 4, 3)}}));
    second_ = dir_.write(
        "second.gif", animation(6, 5, kReds,
                                {{fixture::graphic_control(0x0C, 30, 0), image(0, 0, 6, 5, 4)},
                                 {fixture::graphic_control(0x0C, 40, 0), image(0, 0, 2, 2, 5)}}));
  }
  // The frames of the inputs as giflib decodes them.
  std::vector<fixture::DecodedFrame> input_frames() const {
    std::vector<fixture::DecodedFrame> frames;
    for (const std::string& f : {first_, second_}) {
      const auto d = fixture::decode_gif(fixture::read_file(f));
      EXPECT_TRUE(d.ok) << d.error;
      frames.insert(frames.end(), d.frames.begin(), d.frames.end());
    }
    return frames;
  }
  std::string first_, second_;
};

TEST_F(AllFrames, EveryFrameKeepsItsOwnControl) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::vector<int> delays, disposals, transparent;
    std::optional<int> loops;
  } cases[] = {
      // The third frame has no control block and keeps having none: it
      // shows as viewers show such a frame, with no delay.
      {"as the inputs say",
       {"-a", "F", "S"},
       {10, 20, 0, 30, 40},
       {1, 2, 0, 3, 3},
       {2, -1, -1, -1, -1},
       5},
      // An option gives a frame without a control block one, with the other
      // fields as viewers assume them.
      {"options override their fields for the files after them",
       {"--all-frames", "-l0", "-7", "F", "-d1", "S"},
       {7, 7, 7, 7, 7},
       {1, 2, 0, 1, 1},
       {2, -1, -1, -1, -1},
       0},
      {"a transparent colour overrides the inputs'",
       {"-a", "-170,170,170", "F", "S"},
       {10, 20, 0, 30, 40},
       {1, 2, 0, 3, 3},
       {2, 2, 2, 1, 1},
       5},
  };
  const auto inputs = input_frames();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args;
    for (const auto& a : c.args)
      args.push_back(a == "F" ? first_ : a == "S" ? second_ : a);
    const auto r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto out = fixture::decode_gif(r.out);
    ASSERT_TRUE(out.ok) << out.error;
    EXPECT_EQ(out.loop_count, c.loops);
    ASSERT_EQ(out.frames.size(), inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(out.frames[i].left, inputs[i].left);
      EXPECT_EQ(out.frames[i].top, inputs[i].top);
      EXPECT_EQ(out.frames[i].indices, inputs[i].indices);
      EXPECT_EQ(out.frames[i].rgb, inputs[i].rgb);
      EXPECT_EQ(out.frames[i].delay, c.delays[i]);
      EXPECT_EQ(out.frames[i].disposal, c.disposals[i]);
      EXPECT_EQ(out.frames[i].transparent, c.transparent[i]);
    }
  }
}

TEST_F(AllFrames, DataCopiedAndCommentsLeftOut) {
  const auto r = run({"-q", "-a", first_, second_});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("no control block"), Bytes::npos);
  // Without -a only the first image of each is merged, with a warning.
  const auto one = run({"-q", first_});
  EXPECT_EQ(one.err, first_ +
                         " holds more than one image; only its first image is merged (-a "
                         "merges them all)\n");
  ASSERT_EQ(fixture::decode_gif(one.out).frames.size(), 1u);
  // Every input's image data is in the output as it is.
  const Bytes animation = fixture::read_file(first_);
  const std::size_t data = animation.find("\x2C\x02\x00\x00\x00\x04\x00\x04\x00", 0, 9);
  ASSERT_NE(data, Bytes::npos);
  EXPECT_NE(r.out.find(animation.substr(data + 10, animation.size() - data - 11)), Bytes::npos);
}

// Merging every image, the loop count is the first one the inputs hold,
// wherever it stands, unless one is given.
TEST_F(AllFrames, LoopCountFoundAnywhere) {
  const Bytes late_block = animation(
      6, 5, kGreys,
      {{fixture::graphic_control(0x04, 10, 0), image(0, 0, 6, 5, 1)},
       {fixture::loop_block(3) + fixture::graphic_control(0x04, 10, 0), image(0, 0, 6, 5, 2)}});
  const Bytes intro =
      animation(6, 5, kGreys, {{fixture::graphic_control(0x04, 10, 0), image(0, 0, 6, 5, 3)}});
  const std::string late = dir_.write("late.gif", late_block);
  const std::string plain = dir_.write("intro.gif", intro);
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::optional<int> loops;
  } cases[] = {
      {"a loop block after the first image", {"-a", late}, 3},
      {"an intro without one, then an animation with one", {"-a", plain, first_}, 5},
      {"a loop count given wins", {"-a", "-l2", plain, first_}, 2},
      {"without -a the first image's own", {plain, first_}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = run(c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto out = fixture::decode_gif(r.out);
    ASSERT_TRUE(out.ok) << out.error;
    EXPECT_EQ(out.loop_count, c.loops);
  }
}

// A warning about the frames of an input names the frame, and is said once
// with the number of frames that gave it too; -q does not hide it.
TEST_F(AllFrames, WarningsNameTheFrameAndAreSaidOnce) {
  const std::string small =
      dir_.write("small.gif", animation(2, 2, kGreys, {{"", image(0, 0, 2, 2, 1)}}));
  const auto r = run({"-q", "-a", small, first_});
  ASSERT_EQ(r.status, 0) << r.err;
  zoetrix::Message outside(Kind::FrameOutsideScreen, first_);
  outside.frame = 0;
  outside.number = {6, 5, 0, 0, 2, 2};
  outside.more_frames = 2;
  EXPECT_EQ(r.err, zoetrix::wording(outside));
  EXPECT_NE(r.err.find(first_ + "#0 "), Bytes::npos);
  EXPECT_NE(r.err.find("(and in 2 more frames of " + first_ + ")"), Bytes::npos);
}

// A second GIF stream after the first, with no trailer between them: the
// frames end at its first byte, which is named.
TEST_F(AllFrames, StrayBytesEndTheFrames) {
  Bytes one = fixture::read_file(second_);
  one.pop_back();  // the trailer
  const std::string two = dir_.write("two.gif", one + fixture::read_file(first_));
  const auto r = run({"-q", "-a", two});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(
      r.err,
      line_of(Kind::StrayBytesEndFrames, two, {static_cast<std::int64_t>(one.size())}) + "\n");
  EXPECT_EQ(fixture::decode_gif(r.out).frames.size(), 2u);
}

// The screen fits every frame with --screen=fit, or takes the size given.
TEST_F(AllFrames, Screen) {
  const std::string big = dir_.write(
      "big.gif", animation(3, 3, kGreys, {{"", image(2, 1, 8, 3, 6)}, {"", image(9, 6, 3, 3, 7)}}));
  const struct {
    const char* name;
    std::vector<std::string> args;
    int width, height;
    bool warned;
  } cases[] = {
      {"the first file's", {a_, big}, 2, 1, true},
      {"fit for first images", {"--screen=fit", a_, big}, 10, 4, false},
      {"fit for every frame", {"--screen=fit", "-a", a_, big}, 12, 9, false},
      {"a size given", {a_, "--screen=64x48", big}, 64, 48, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"-q"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto out = fixture::decode_gif(r.out);
    ASSERT_TRUE(out.ok) << out.error;
    EXPECT_EQ(out.width, c.width);
    EXPECT_EQ(out.height, c.height);
    EXPECT_EQ(r.err.find("reaches outside") != Bytes::npos, c.warned) << r.err;
    // The rest of the screen descriptor and the global table are a.gif's.
    EXPECT_EQ(r.out.substr(10, 9), fixture::kHeaderA.substr(10, 9));
  }
}

// --share-palette leaves out a frame's colour table that equals the global
// one: the same pixels in fewer bytes.
TEST_F(Features, SharePalette) {
  const std::string grey1 =
      dir_.write("g1.gif", animation(6, 5, kGreys, {{"", image(0, 0, 6, 5, 1)}}));
  const std::string grey2 =
      dir_.write("g2.gif", animation(6, 5, kGreys, {{"", image(0, 0, 6, 5, 2)}}));
  const std::string red = dir_.write("r.gif", animation(6, 5, kReds, {{"", image(0, 0, 6, 5, 3)}}));
  fixture::GifSpec local_spec;
  local_spec.width = 6;
  local_spec.height = 5;
  fixture::ImageSpec local_image = image(0, 0, 6, 5, 4);
  local_image.local_table = kGreys;
  local_spec.images = {local_image};
  const std::string local = dir_.write("l.gif", fixture::make_gif(local_spec));

  const std::vector<std::string> files = {grey1, grey2, red, local};
  std::vector<std::string> args = {"-q"};
  args.insert(args.end(), files.begin(), files.end());
  const auto plain = run(args);
  args.push_back("--share-palette");
  const auto shared = run(args);
  ASSERT_EQ(shared.status, 0) << shared.err;
  // Two tables of four colours left out: grey2's carried global and local's own.
  EXPECT_EQ(shared.out.size(), plain.out.size() - 2 * 12);
  const auto a = fixture::decode_gif(plain.out);
  const auto b = fixture::decode_gif(shared.out);
  ASSERT_TRUE(a.ok && b.ok);
  ASSERT_EQ(b.frames.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(b.frames[i].rgb, a.frames[i].rgb);
    EXPECT_EQ(b.frames[i].indices, a.frames[i].indices);
  }
  // grey2's descriptor: no table flag and no size field.
  const Bytes descriptor("\x2C\x00\x00\x00\x00\x06\x00\x05\x00", 9);
  const std::size_t second = shared.out.find(descriptor, shared.out.find(descriptor) + 1);
  ASSERT_NE(second, Bytes::npos);
  EXPECT_EQ(shared.out[second + 9], '\0');
}

// A frame's table of 8 colours whose first 4 are the global table's is not
// the global table: its pixels of index 4 to 7 would have no colour without
// it. --share-palette keeps it, whether it is the frame's own or its file's
// global table carried over.
TEST_F(Features, SharePaletteKeepsALargerTableThatBeginsAlike) {
  std::vector<Rgb> eight = kGreys;
  eight.insert(eight.end(), {{200, 0, 0}, {0, 200, 0}, {0, 0, 200}, {200, 200, 0}});
  fixture::ImageSpec im = image(0, 0, 6, 5, 1);
  im.pixels = fixture::picture(6, 5, 8, 1);
  im.lzw.min_code_size = 3;
  fixture::GifSpec own;
  own.width = 6;
  own.height = 5;
  own.images = {im};
  own.images[0].local_table = eight;
  fixture::GifSpec carried = own;
  carried.images[0].local_table.reset();
  carried.global_table = eight;

  const std::string grey =
      dir_.write("g.gif", animation(6, 5, kGreys, {{"", image(0, 0, 6, 5, 2)}}));
  const struct {
    const char* name;
    fixture::GifSpec layout;
    const char* file;  // a name of its own: a file just read is not written again
  } cases[] = {{"its own table", own, "own.gif"}, {"a carried table", carried, "carried.gif"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes gif = fixture::make_gif(c.layout);
    const auto input = fixture::decode_gif(gif);
    ASSERT_TRUE(input.ok) << input.error;
    const std::string file = dir_.write(c.file, gif);
    const auto plain = run({"-q", grey, file});
    const auto shared = run({"-q", "--share-palette", grey, file});
    ASSERT_EQ(shared.status, 0) << shared.err;
    EXPECT_TRUE(shared.out == plain.out) << "a table was left out";
    const auto out = fixture::decode_gif(shared.out);
    ASSERT_TRUE(out.ok) << out.error;
    ASSERT_EQ(out.frames.size(), 2u);
    EXPECT_EQ(out.frames[1].indices, input.frames[0].indices);
    EXPECT_EQ(out.frames[1].rgb, input.frames[0].rgb);
  }
}

TEST_F(Features, PatternInNaturalOrder) {
  for (const char* name : {"f10.gif", "f2.gif", "f1.gif"})
    dir_.write(name, fixture::kA);
  fixture::RunOptions here;
  here.cwd = dir_.path();
  const auto r = fixture::zoetrix({"f*.gif"}, here);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(fixture::lines_after_banner(r.err),
            (Lines{"Merging f1.gif ...", "Merging f2.gif ...", "Merging f10.gif ..."}));
}

}  // namespace
