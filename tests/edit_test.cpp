// Editing animations through the real program: frames picked from files
// (FILE#N-M), frames that move away from the frame they were drawn over,
// a bounce, the speed, and files rewritten into themselves (-b). Every
// output's frames are compared byte for byte with the frames of its inputs
// and decoded with giflib.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "fixtures/gif_fixture.h"
#include "support/animations.h"
#include "support/cli.h"
#include "support/frames.h"
#include "support/messages.h"

namespace {

namespace fs = std::filesystem;
using fixture::Bytes;
using fixture::FrameOf;
using fixture::line_of;
using Kind = zoetrix::MessageKind;
using Frames = std::vector<std::size_t>;
using Lines = std::vector<std::string>;

const std::vector<fixture::Rgb> kGreys =
    fixture::palette({{0, 0, 0}, {85, 85, 85}, {170, 170, 170}}, 1);

// Six frames on an 8x6 screen that loops 4 times (or as `loop` says): 0
// and 1 cover the screen (1 marks index 3 transparent), 2 covers a part of
// it, 3 has no control block, 4 is disposed to the background, 5 covers a
// corner and is disposed to what was there before. Their delays: 10, 20,
// 30, none, 50, 60.
Bytes six_frames(const Bytes& loop = fixture::loop_block(4)) {
  using fixture::graphic_control;
  using fixture::image;
  return fixture::animation(
      8, 6, kGreys,
      {{loop + graphic_control(0x04, 10, 0), image(0, 0, 8, 6, 1)},
       {graphic_control(0x05, 20, 3), image(0, 0, 8, 6, 2)},
       {fixture::comment("part") + graphic_control(0x04, 30, 0), image(2, 1, 4, 3, 3)},
       {"", image(0, 0, 8, 6, 4)},
       {graphic_control(0x08, 50, 0), image(0, 0, 8, 6, 5)},
       {graphic_control(0x0C, 60, 0), image(0, 0, 3, 3, 6)}});
}

const int kOwnDelays[] = {10, 20, 30, 0, 50, 60};
const int kOwnDisposals[] = {1, 1, 1, 0, 2, 3};

class Editing : public testing::Test {
 protected:
  void SetUp() override {
    anim_bytes_ = six_frames();
    anim_ = dir_.write("anim.gif", anim_bytes_);
    a_ = dir_.write("a.gif", fixture::kA);
    b_ = dir_.write("b.gif", fixture::kB);
  }
  // Runs the program quietly; "#..." stands for anim.gif#...
  fixture::RunResult run(const std::vector<std::string>& args,
                         const fixture::RunOptions& options = {}) const {
    std::vector<std::string> full = {"-q"};
    for (const std::string& arg : args)
      full.push_back(arg.starts_with("#") ? anim_ + arg : arg);
    return fixture::zoetrix(full, options);
  }
  std::vector<FrameOf> of_anim(const Frames& frames) const {
    std::vector<FrameOf> origins;
    for (std::size_t f : frames)
      origins.push_back({&anim_bytes_, f});
    return origins;
  }
  // A moved frame of anim.gif that may need the frame before it.
  std::string moved(std::size_t frame, int why, std::size_t more = 0) const {
    zoetrix::Message m(Kind::ReorderedFrameDepends, anim_);
    m.frame = frame;
    m.number = {why, static_cast<std::int64_t>(frame - 1)};
    m.more_frames = more;
    return zoetrix::wording(m);
  }

  fixture::TempDir dir_;
  Bytes anim_bytes_;
  std::string anim_, a_, b_;
};

// Every way of writing a selection picks its frames, in its order, each
// with its own control block, and the animation keeps its loop count.
TEST_F(Editing, EveryFormOfSelection) {
  const struct {
    std::vector<std::string> args;
    Frames frames;
  } cases[] = {
      {{"#0"}, {0}},
      {{"#3-5"}, {3, 4, 5}},
      {{"#-1"}, {5}},
      {{"#5-2"}, {5, 4, 3, 2}},
      {{"#4-"}, {4, 5}},
      {{"#-3--1"}, {3, 4, 5}},
      {{"#0--2"}, {0, 1, 2, 3, 4}},
      {{"#-1-0"}, {5, 4, 3, 2, 1, 0}},
      {{"#0-1", "#4"}, {0, 1, 4}},
      {{"#2", "#2"}, {2, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    const auto r = run(c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    fixture::DecodedGif out;
    ASSERT_TRUE(fixture::same_frames(r.out, of_anim(c.frames), &out));
    EXPECT_EQ(out.loop_count, 4);
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      EXPECT_EQ(out.frames[i].delay, kOwnDelays[c.frames[i]]) << i;
      EXPECT_EQ(out.frames[i].disposal, kOwnDisposals[c.frames[i]]) << i;
      EXPECT_EQ(out.frames[i].has_control, c.frames[i] != 3) << i;
    }
  }
}

// An option holds for the frames named after it, so a file named several
// times changes its timing: the last frame longer, a pause made by
// repeating a frame, a pause made by a longer delay.
TEST_F(Editing, TimingEditsWithoutNewSyntax) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    Frames frames;
    std::vector<int> delays;
  } cases[] = {
      {"other delays for the last frame",
       {"-10", "#0--2", "-200", "#-1"},
       {0, 1, 2, 3, 4, 5},
       {10, 10, 10, 10, 10, 200}},
      {"a frame repeated",
       {"#0-4", "#4", "#4", "#5-"},
       {0, 1, 2, 3, 4, 4, 4, 5},
       {10, 20, 30, 0, 50, 50, 50, 60}},
      {"a frame held longer",
       {"-10", "#0-3", "-100", "#4", "-10", "#5-"},
       {0, 1, 2, 3, 4, 5},
       {10, 10, 10, 10, 100, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = run(c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    fixture::DecodedGif out;
    ASSERT_TRUE(fixture::same_frames(r.out, of_anim(c.frames), &out));
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      EXPECT_EQ(out.frames[i].delay, c.delays[i]) << i;
      EXPECT_EQ(out.frames[i].disposal, kOwnDisposals[c.frames[i]]) << i;
    }
  }
}

// A selection beyond the file's frames, or one that selects nothing, is
// refused before anything is written, naming the file and its frames.
TEST_F(Editing, BadSelectionsAreRefusedBeforeAnythingIsWritten) {
  const auto beyond = [&](const std::string& selection) {
    zoetrix::Message m(Kind::SelectionOutOfRange, anim_);
    m.detail = selection;
    m.number[0] = 6;
    return zoetrix::wording(m);
  };
  const auto malformed = [&](const std::string& selection) {
    zoetrix::Message m(Kind::BadSelection, anim_ + "#" + selection);
    m.detail = selection;
    return zoetrix::wording(m);
  };
  const struct {
    std::string arg;
    std::string err;
  } cases[] = {
      {"#6", beyond("6")},
      {"#-7", beyond("-7")},
      {"#2-9", beyond("2-9")},
      {"#9-0", beyond("9-0")},
      {"#6-", beyond("6-")},
      {"#x", malformed("x")},
      {"#1-2-3", malformed("1-2-3")},
      {"#-0", malformed("-0")},
      {"#+1", malformed("+1")},
      {"#", malformed("")},
      {"#1--", malformed("1--")},
  };
  const std::string out = dir_.path() + "/out.gif";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    const auto piped = run({a_, c.arg});
    EXPECT_EQ(piped.status, 1);
    EXPECT_EQ(piped.out, "");
    EXPECT_EQ(piped.err, c.err);
    const auto to_file = run({a_, c.arg, "-o", out});
    EXPECT_EQ(to_file.status, 1);
    EXPECT_FALSE(fs::exists(out));
  }
  // With no file by the name before the '#', the argument is a file name.
  for (const char* name : {"missing.gif#x", "missing.gif#3"}) {
    const auto r = run({dir_.path() + "/" + name});
    EXPECT_EQ(r.status, 1);
    const std::string file = dir_.path() + "/" + (name[12] == 'x' ? name : "missing.gif");
    EXPECT_EQ(r.err, line_of(Kind::CannotOpenInput, file) + "\n");
  }
}

// A file whose whole name holds the '#' is that file.
TEST_F(Editing, ARealFileWithTheHashInItsNameWins) {
  const std::string odd = dir_.write("anim.gif#2", fixture::kB);
  const auto r = run({odd});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out == fixture::zoetrix({"-q", b_}).out);
  fs::remove(odd);
  const auto picked = run({odd});
  ASSERT_EQ(picked.status, 0) << picked.err;
  EXPECT_TRUE(fixture::same_frames(picked.out, of_anim({2})));
}

// Standard input is read once and held where it is looked into before the
// merge: its frames are picked and bounced as a file's are.
TEST_F(Editing, StandardInputIsLookedIntoOnce) {
  const fixture::RunOptions from_anim{.stdin_from = anim_};
  const auto selected = run({"--", "-#1"}, from_anim);
  ASSERT_EQ(selected.status, 0) << selected.err;
  EXPECT_TRUE(selected.out == run({"#1"}).out);
  const auto bounced = run({"--bounce", "-"}, from_anim);
  ASSERT_EQ(bounced.status, 0) << bounced.err;
  EXPECT_TRUE(bounced.out == run({"--bounce", anim_}).out);
}

// A frame that covers part of the screen, or marks a transparent colour,
// and now follows another frame than the one it was drawn over, is warned
// of once per input; frames in their order, and a frame repeated and left
// in place, are not.
TEST_F(Editing, MovedFramesThatNeedTheFrameBefore) {
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"#2"}, moved(2, 1)},
      {{"#1"}, moved(1, 2)},
      {{"#0-5"}, ""},
      {{"#5-0"}, moved(5, 1, 2)},
      {{"#0", "#2"}, moved(2, 1)},
      {{"#2", "#2"}, moved(2, 1)},
      {{"#0-2", "#2-5"}, ""},
      {{"#5", "#5"}, moved(5, 1) + moved(5, 1)},
      {{"-0,0,0", "#3"}, moved(3, 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const auto r = run(c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, c.err);
  }
}

// --bounce plays the frames forward, then backward without the last and
// the first: with -a every frame of the file, with a selection its frames,
// without either each file's first image.
TEST_F(Editing, Bounce) {
  const auto every = run({"-a", "--bounce", anim_});
  ASSERT_EQ(every.status, 0) << every.err;
  EXPECT_TRUE(fixture::same_frames(every.out, of_anim({0, 1, 2, 3, 4, 5, 4, 3, 2, 1})));
  EXPECT_EQ(every.err, moved(2, 1, 1));
  // The same as the frames named one by one.
  EXPECT_TRUE(every.out == run({"#0-5", "#4-1"}).out);

  const auto picked = run({"--bounce", "#1-3"});
  ASSERT_EQ(picked.status, 0) << picked.err;
  EXPECT_TRUE(fixture::same_frames(picked.out, of_anim({1, 2, 3, 2})));

  const auto files = run({"--bounce", a_, b_, anim_});
  ASSERT_EQ(files.status, 0) << files.err;
  EXPECT_TRUE(files.out == run({a_, b_, anim_, b_}).out);
  EXPECT_EQ(run({"--bounce", a_}).out, run({a_}).out);

  const auto said = fixture::zoetrix({"-a", "--bounce", anim_});
  EXPECT_EQ(fixture::lines_after_banner(said.err),
            (Lines{"Merging " + anim_ + " ...", "Merging " + anim_ + "#4-1 ...",
                   moved(2, 1, 1).substr(0, moved(2, 1, 1).size() - 1)}));
}

// --speed scales every delay, rounded to hundredths with a warning per input
// when that changes one, and cut to what a GIF holds.
TEST_F(Editing, Speed) {
  const auto slow = run({"-a", "--speed=0.5", anim_});
  ASSERT_EQ(slow.status, 0) << slow.err;
  EXPECT_EQ(slow.err, "");
  fixture::DecodedGif out;
  ASSERT_TRUE(fixture::same_frames(slow.out, of_anim({0, 1, 2, 3, 4, 5}), &out));
  const std::vector<int> doubled = {20, 40, 60, 0, 100, 120};
  for (std::size_t i = 0; i < 6; ++i)
    EXPECT_EQ(out.frames[i].delay, doubled[i]) << i;
  EXPECT_FALSE(out.frames[3].has_control);

  const auto fast = run({"-a", "--speed", "3", anim_});
  ASSERT_EQ(fast.status, 0) << fast.err;
  zoetrix::Message rounded(Kind::DelayRounded, anim_);
  rounded.frame = 0;
  rounded.detail = "3";
  rounded.number = {10, 3, 333};
  rounded.more_frames = 2;
  EXPECT_EQ(fast.err, zoetrix::wording(rounded));
  ASSERT_TRUE(fixture::same_frames(fast.out, of_anim({0, 1, 2, 3, 4, 5}), &out));
  const std::vector<int> thirds = {3, 7, 10, 0, 17, 20};
  for (std::size_t i = 0; i < 6; ++i)
    EXPECT_EQ(out.frames[i].delay, thirds[i]) << i;

  const auto plain = run({"--speed=2", a_, b_});
  ASSERT_TRUE(fixture::same_frames(plain.out, {{&fixture::kA, 0}, {&fixture::kB, 0}}, &out));
  EXPECT_EQ(out.frames[0].delay, 25);
  EXPECT_EQ(out.frames[1].delay, 25);

  const auto longest = run({"-a", "-40000", "--speed=0.5", anim_});
  ASSERT_EQ(longest.status, 0);
  zoetrix::Message too_long(Kind::DelayTooLong, anim_);
  too_long.frame = 0;
  too_long.detail = "0.5";
  too_long.number = {40000, 80000};
  too_long.more_frames = 5;
  EXPECT_EQ(longest.err, zoetrix::wording(too_long));
  ASSERT_TRUE(fixture::same_frames(longest.out, of_anim({0, 1, 2, 3, 4, 5}), &out));
  EXPECT_EQ(out.frames[5].delay, 65535);
}

// Browsers show delays of 0 and 1 hundredth as 10: a delay the speed brings
// below 2 is raised to 2 unless the speed is exact, and warned of either
// way; a delay below 2 set by an option is warned of once for the run.
TEST_F(Editing, SmallDelays) {
  const auto delay = [&](Kind kind, std::size_t frame, std::size_t more, const std::string& speed,
                         std::initializer_list<std::int64_t> numbers) {
    zoetrix::Message m(kind, anim_);
    m.frame = frame;
    m.more_frames = more;
    m.detail = speed;
    std::copy(numbers.begin(), numbers.end(), m.number.begin());
    return zoetrix::wording(m);
  };
  const struct {
    std::vector<std::string> args;
    std::vector<int> delays;  // of the six frames; frame 3 has no control block
    std::string err;
  } cases[] = {
      {{"--speed=10"}, {2, 2, 3, 0, 5, 6}, delay(Kind::DelayRaised, 0, 0, "10", {10, 100, 1})},
      {{"--speed=10,exact"},
       {1, 2, 3, 0, 5, 6},
       delay(Kind::SmallDelay, 0, 0, "10,exact", {1, 10})},
      {{"--speed=25"},
       {2, 2, 2, 0, 2, 2},
       delay(Kind::DelayRaised, 0, 2, "25", {10, 40, 0}) +
           delay(Kind::DelayRounded, 5, 0, "25", {60, 2, 240})},
      {{"-0"}, {0, 0, 0, 0, 0, 0}, delay(Kind::SmallDelay, 0, 0, "", {0})},
      {{"-1", "--speed=0.5"}, {2, 2, 2, 2, 2, 2}, ""},
      {{"-1", "--speed=2"},
       {1, 1, 1, 1, 1, 1},
       delay(Kind::DelayRounded, 0, 5, "2", {1, 1, 50}) + delay(Kind::SmallDelay, 0, 0, "", {1})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    std::vector<std::string> args = {"-a"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(anim_);
    const auto r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, c.err);
    fixture::DecodedGif out;
    ASSERT_TRUE(fixture::same_frames(r.out, of_anim({0, 1, 2, 3, 4, 5}), &out));
    for (std::size_t i = 0; i < 6; ++i)
      EXPECT_EQ(out.frames[i].delay, c.delays[i]) << i;
  }
  // Said once for the run, whatever the number of files.
  const auto files = run({"-1", a_, b_, a_});
  zoetrix::Message once(Kind::SmallDelay, a_);
  once.number[0] = 1;
  EXPECT_EQ(files.err, zoetrix::wording(once) +
                           fixture::line_of(Kind::FrameOutsideScreen, b_, {1, 2, 0, 0, 2, 1}) +
                           "\n");
}

// Browsers obey the last loop block of a file: merging every image, or
// beginning with a selection, the animation keeps the loop count of the
// first input that has one, its last loop block's, unless -l is given.
TEST_F(Editing, TheLoopCountBrowsersObey) {
  // anim.gif's frames with another loop block, for ever, before frame 3.
  const auto l = zoetrix::check::read_all_layouts(anim_bytes_);
  const std::size_t frame3 = l[2].data_end;
  const std::string two =
      dir_.write("two.gif", anim_bytes_.substr(0, frame3) + fixture::loop_block(0) +
                                anim_bytes_.substr(frame3));
  ASSERT_EQ(fixture::decode_gif(fixture::read_file(two)).loop_count, 0);
  const struct {
    std::vector<std::string> args;
    std::optional<int> loops;
  } cases[] = {
      {{"-a", two}, 0},          {{two + "#1-4"}, 0},      {{"-a", a_, two, anim_}, 0},
      {{"-a", anim_, two}, 4},   {{two + "#5", anim_}, 0}, {{"-l3", "-a", two}, 3},
      {{two, a_}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const auto r = run(c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    zoetrix::check::ParsedGif out;
    ASSERT_EQ(zoetrix::check::parse_gif(r.out, out), "");
    // One loop block at most, with the first frame.
    std::vector<Bytes> loop_blocks;
    for (const auto& frame : out.frames) {
      for (const auto& x : frame.extensions) {
        if (x.label == 0xFF) loop_blocks.push_back(x.raw);
      }
    }
    EXPECT_EQ(loop_blocks,
              c.loops ? std::vector<Bytes>{fixture::loop_block(*c.loops)} : std::vector<Bytes>{});
  }
}

// A selection's fitting screen takes in the frames it picks; stray bytes
// that end a file's frames are warned of when frames are picked from it too;
// a picked frame that follows the very frame it was drawn over, merged from
// the file named whole, is not warned of as moved.
TEST_F(Editing, SelectionsAndWhatTheFileHolds) {
  const Bytes wide_bytes = fixture::animation(4, 4, kGreys,
                                              {{"", fixture::image(0, 0, 4, 4, 1)},
                                               {"", fixture::image(0, 0, 10, 3, 2)},
                                               {"", fixture::image(1, 1, 3, 3, 3)}});
  const std::string wide = dir_.write("wide.gif", wide_bytes);
  const auto screen_of = [](const Bytes& gif) {
    return std::make_pair(static_cast<unsigned char>(gif.at(6)) | gif.at(7) << 8,
                          static_cast<unsigned char>(gif.at(8)) | gif.at(9) << 8);
  };
  EXPECT_EQ(screen_of(run({"--screen=fit", wide + "#0"}).out), std::make_pair(4, 4));
  EXPECT_EQ(screen_of(run({"--screen=fit", wide + "#2-1"}).out), std::make_pair(10, 4));
  EXPECT_EQ(screen_of(run({"--screen=fit", "-a", wide}).out), std::make_pair(10, 4));

  const std::size_t end = anim_bytes_.size() - 1;
  const std::string stray = dir_.write("stray.gif", anim_bytes_.substr(0, end) + "\x55;");
  const std::string ends =
      fixture::line_of(Kind::StrayBytesEndFrames, stray, {static_cast<std::int64_t>(end)}) + "\n";
  EXPECT_EQ(run({"-a", stray}).err, ends);
  EXPECT_EQ(run({stray + "#0-1"}).err, ends);

  const std::string more = fixture::line_of(Kind::MoreThanOneImage, anim_) + "\n";
  EXPECT_EQ(run({anim_, "#1"}).err, more);
  EXPECT_EQ(run({anim_, "#2"}).err, more + moved(2, 1));
  EXPECT_EQ(run({"-a", anim_, "#1"}).err, moved(1, 2));
}

TEST_F(Editing, BadSpeedsAreRefused) {
  const std::string allowed =
      "a speed is 0.001 to 1000, such as 0.5 for half speed or 2 for twice as fast";
  const auto bad = [&](const std::string& arg, const std::string& detail) {
    zoetrix::Message m(Kind::BadOption, arg);
    m.detail = detail;
    m.allowed = allowed;
    return zoetrix::wording(m);
  };
  const std::string number = "the speed must be a number such as 0.5 or 2";
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--speed=0"}, bad("--speed=0", "the speed is too low")},
      {{"--speed=0.0009"}, bad("--speed=0.0009", "the speed is too low")},
      {{"--speed=1000.5"}, bad("--speed=1000.5", "the speed is too high")},
      {{"--speed=99999999999999"}, bad("--speed=99999999999999", "the speed is too high")},
      {{"--speed=abc"}, bad("--speed=abc", number)},
      {{"--speed=-2"}, bad("--speed=-2", number)},
      {{"--speed=1."}, bad("--speed=1.", number)},
      {{"--speed=1.2.3"}, bad("--speed=1.2.3", number)},
      {{"--speed="}, bad("--speed=", number)},
      {{"--speed=0.1234567"},
       bad("--speed=0.1234567", "the speed has more than six digits after the point")},
      {{"--speed=2", "--speed=3"},
       [] {
         zoetrix::Message m(Kind::BadOption, "--speed=3");
         m.detail = "the speed is given twice";
         m.allowed = "give --speed once, for example --speed=0.5";
         return zoetrix::wording(m);
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    std::vector<std::string> args = c.args;
    args.push_back(a_);
    const auto r = run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

// -b rewrites each file into itself with the options before it, every frame
// and every other block kept (the loop block replaced where it stands, or
// added in front of the first image); nothing else in the directory changes.
TEST_F(Editing, BatchRewritesEachFile) {
  const std::vector<Bytes> expected = {
      six_frames(fixture::loop_block(0)), fixture::zoetrix({"-q", "-a", "-l0", a_}).out,
      fixture::kB.substr(0, 31) + fixture::loop_block(0) + fixture::kB.substr(31)};
  const auto r = fixture::zoetrix({"-b", "-l0", anim_, a_, b_});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(fixture::lines_after_banner(r.err),
            (Lines{"Loops: 0", "Rewriting " + anim_ + " ...", "Rewriting " + a_ + " ...",
                   "Rewriting " + b_ + " ..."}));
  EXPECT_TRUE(fixture::read_file(anim_) == expected[0]);
  EXPECT_TRUE(fixture::read_file(a_) == expected[1]);
  EXPECT_TRUE(fixture::read_file(b_) == expected[2]);
  fixture::DecodedGif out;
  ASSERT_TRUE(fixture::same_frames(fixture::read_file(anim_), of_anim({0, 1, 2, 3, 4, 5}), &out));
  EXPECT_EQ(out.loop_count, 0);
  EXPECT_EQ(dir_.names(), (Lines{"a.gif", "anim.gif", "b.gif"}));

  // Each file gets the options before it, the loop count too.
  const auto delays = run({"-b", "-10", a_, "-l2", "-20", anim_});
  ASSERT_EQ(delays.status, 0) << delays.err;
  EXPECT_EQ(delays.err, "");
  ASSERT_TRUE(fixture::same_frames(fixture::read_file(anim_), of_anim({0, 1, 2, 3, 4, 5}), &out));
  EXPECT_EQ(out.loop_count, 2);
  for (const auto& frame : out.frames)
    EXPECT_EQ(frame.delay, 20);
  EXPECT_EQ(fixture::decode_gif(fixture::read_file(a_)).frames.at(0).delay, 10);
}

TEST_F(Editing, BatchKeepsPermissions) {
  ASSERT_EQ(::chmod(anim_.c_str(), 0640), 0);
  const auto r = run({"-b", "-10", anim_});
  ASSERT_EQ(r.status, 0) << r.err;
  struct stat st {};
  ASSERT_EQ(::stat(anim_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A file that fails is left as it was and named; the others are rewritten
// and the status is 1.
TEST_F(Editing, BatchLeavesAFailingFileAsItWas) {
  const Bytes cut_bytes = fixture::kA.substr(0, 31);
  const std::string cut = dir_.write("cut.gif", cut_bytes);
  const Bytes rewritten_a = fixture::zoetrix({"-q", "-a", "-10", a_}).out;
  const Bytes rewritten_b =
      fixture::kB.substr(0, 31) + fixture::graphic_control(0, 10, 0) + fixture::kB.substr(31);
  const auto r = fixture::zoetrix({"-b", "-10", a_, cut, b_});
  EXPECT_EQ(r.status, 1);
  zoetrix::Message data_cut(Kind::DataCutShort, cut);
  data_cut.frame = 0;
  EXPECT_EQ(fixture::lines_after_banner(r.err),
            (Lines{"Delay: 10 (0.10 secs)", "Rewriting " + a_ + " ...", "Rewriting " + cut + " ...",
                   zoetrix::wording(data_cut).substr(0, zoetrix::wording(data_cut).size() - 1),
                   line_of(Kind::LeftAsItWas, cut), "Rewriting " + b_ + " ..."}));
  EXPECT_EQ(fixture::read_file(cut), cut_bytes);
  EXPECT_TRUE(fixture::read_file(a_) == rewritten_a);
  EXPECT_TRUE(fixture::read_file(b_) == rewritten_b);
  EXPECT_EQ(dir_.names(), (Lines{"a.gif", "anim.gif", "b.gif", "cut.gif"}));
}

// What makes no sense with -b is refused before any file is touched.
TEST_F(Editing, BatchRefusesOneOutputAndSelections) {
  const auto refusal = [](const std::string& arg, const char* why) {
    zoetrix::Message m(Kind::BatchRefuses, arg);
    m.detail = why;
    return zoetrix::wording(m);
  };
  const std::string twice = dir_.path() + "/./a.gif";
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"-b", a_, "-o", "x.gif"},
       refusal("-o x.gif",
               "-b writes each file back into itself, and -o names one output; leave out one of "
               "them")},
      {{"-b", a_, "--output=x.gif"},
       refusal("--output=x.gif",
               "-b writes each file back into itself, and -o names one output; leave out one of "
               "them")},
      {{"--batch", a_, "#1"},
       refusal(anim_ + "#1",
               "-b keeps every frame of each file, and a frame selection makes a new animation; "
               "leave out -b and give -o")},
      {{"-b", a_, b_, twice}, refusal(twice, "it is named twice, and -b rewrites each file once")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const auto r = run(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(fixture::read_file(a_), fixture::kA);
    EXPECT_EQ(fixture::read_file(b_), fixture::kB);
    EXPECT_EQ(dir_.names(), (Lines{"a.gif", "anim.gif", "b.gif"}));
  }
}

// Standard input has no file to go back to: -b writes it to standard output.
TEST_F(Editing, BatchOfStandardInputGoesToStandardOutput) {
  const fixture::RunOptions from_anim{.stdin_from = anim_};
  const auto r = run({"-b", "-l0", "-"}, from_anim);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out == six_frames(fixture::loop_block(0)));
}

// -b replaces what a link leads to, as it replaces a file, and keeps the
// link.
TEST_F(Editing, BatchFollowsLinks) {
  const std::string link = dir_.path() + "/link.gif";
  fs::create_symlink("anim.gif", link);
  const std::string plain = dir_.write("plain.gif", anim_bytes_);
  ASSERT_EQ(run({"-b", "-10", plain}).status, 0);
  const Bytes expected = fixture::read_file(plain);
  const auto r = run({"-b", "-10", link});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fixture::read_file(anim_) == expected);
}

// As a user without rights of its own: a file it may not write, and a file
// in a directory that cannot hold a temporary file, are left as they were.
TEST_F(Editing, BatchNeverWritesAFileInPlace) {
  const std::string shut = dir_.path() + "/shut";
  fs::create_directory(shut);
  const std::string in_shut = shut + "/a.gif";
  fs::copy_file(a_, in_shut);
  const std::string read_only = dir_.write("read-only.gif", fixture::kB);
  ::chmod(in_shut.c_str(), 0666);
  ::chmod(b_.c_str(), 0666);
  ::chmod(read_only.c_str(), 0444);
  ::chmod(shut.c_str(), 0555);
  ::chmod(dir_.path().c_str(), 0777);
  fixture::RunOptions as_nobody;
  as_nobody.user = 65534;
  const auto r = run({"-b", "-10", in_shut, read_only, b_}, as_nobody);
  EXPECT_EQ(r.status, 1);
  zoetrix::Message no_room(Kind::CannotRewrite, in_shut);
  no_room.detail =
      "its directory cannot hold a temporary file (Permission denied), and writing the file in "
      "place would destroy it before it is read";
  zoetrix::Message no_rights(Kind::CannotRewrite, read_only);
  no_rights.detail = "it cannot be written to (Permission denied)";
  EXPECT_EQ(r.err, zoetrix::wording(no_room) + line_of(Kind::LeftAsItWas, in_shut) + "\n" +
                       zoetrix::wording(no_rights) + line_of(Kind::LeftAsItWas, read_only) + "\n");
  EXPECT_EQ(fixture::read_file(in_shut), fixture::kA);
  EXPECT_EQ(fixture::read_file(read_only), fixture::kB);
  EXPECT_TRUE(fixture::same_frames(fixture::read_file(b_), {{&fixture::kB, 0}}));
  ::chmod(shut.c_str(), 0755);
  ::chmod(dir_.path().c_str(), 0755);
}

}  // namespace
