// -O and -U through the program, on the engine's fixture animations and the
// peers' animations (tests/fixtures/peers, made by gifsicle, ImageMagick and
// ffmpeg): what the optimised, unoptimised and unoptimised-then-optimised
// merges show, moment by moment and delay by delay, is what the plain merge
// shows (composed by support/display.h over giflib), and -O is never larger.
// Picked, reversed and bounced frames of unoptimised animations show the
// moments they pick.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/engine_gifs.h"
#include "fixtures/merge_check.h"
#include "support/display.h"
#include "support/run.h"

namespace {

namespace fs = std::filesystem;
using fixture::Bytes;
using Args = std::vector<std::string>;

struct Animation {
  std::string name;
  Bytes gif;
};

std::vector<Animation> peers() {
  std::vector<Animation> all;
  for (const auto& entry : fs::directory_iterator(ZOETRIX_SOURCE_DIR "/tests/fixtures/peers")) {
    if (entry.path().extension() != ".gif") continue;
    all.push_back({entry.path().filename().string(), fixture::read_file(entry.path().string())});
  }
  std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return all;
}

std::vector<Animation> animations() {
  std::vector<Animation> all = peers();
  for (const auto& c : zoetrix::check::engine_gifs::cases())
    all.push_back({c.name, c.gif});
  return all;
}

fixture::RunResult run(Args args) {
  args.insert(args.begin(), "-q");
  return fixture::zoetrix(args);
}

// The plain merge of `args`, then each way of rewriting its frames: each
// must show the same, and -O must not be larger. Unoptimising, the
// warnings are `unoptimized_warnings`, else the plain merge's.
void expect_same_moments(const Args& args,
                         const std::optional<std::string>& unoptimized_warnings = {}) {
  const fixture::RunResult plain = run(args);
  ASSERT_EQ(plain.status, 0) << plain.err;
  for (const Args& how : {Args{"-O"}, Args{"-U"}, Args{"-U", "-O"}, Args{"-OU"}}) {
    SCOPED_TRACE(how.back());
    Args full = how;
    full.insert(full.end(), args.begin(), args.end());
    const fixture::RunResult r = run(full);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fixture::display_difference(plain.out, r.out), "");
    if (how == Args{"-O"}) {
      EXPECT_LE(r.out.size(), plain.out.size());
      EXPECT_EQ(r.err, plain.err);
    } else {
      EXPECT_EQ(r.err, unoptimized_warnings.value_or(plain.err));
    }
  }
}

TEST(Optimize, EveryAnimationShowsWhatItsPlainMergeShows) {
  fixture::TempDir dir;
  for (const Animation& a : animations()) {
    SCOPED_TRACE(a.name);
    const std::string path = dir.write("in.gif", a.gif);
    std::optional<std::string> warning;
    if (a.name == "outside the screen") warning = "";  // unoptimised, nothing is outside
    if (a.name == "more than 256 colours at once") {
      warning = "What shows at " + path +
                "#1 needs more than 256 colours, more than one image holds; -U keeps that frame "
                "as it was drawn, over the frame before it, so picked or reordered it may show "
                "other pixels around it\n";
    }
    expect_same_moments({"-a", path}, warning);
  }
}

// `with` added to `args` shows what `args` shows, in no more bytes.
void expect_optimized(Args args, const Args& with) {
  const fixture::RunResult plain = run(args);
  args.insert(args.begin(), with.begin(), with.end());
  const fixture::RunResult optimized = run(args);
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_EQ(optimized.status, 0) << optimized.err;
  EXPECT_EQ(fixture::display_difference(plain.out, optimized.out), "");
  EXPECT_LE(optimized.out.size(), plain.out.size());
}

TEST(Optimize, PeersJoinedShowWhatTheirPlainMergeShows) {
  fixture::TempDir dir;
  Args args = {"-a", "--screen=fit", "-l0"};
  for (const Animation& a : peers())
    args.push_back(dir.write(a.name, a.gif));
  // Joined, a file's first frame is drawn over the last of the file before;
  // unoptimised, each file shows what it shows alone.
  expect_optimized(args, {"-O"});
  args.insert(args.begin(), "-U");
  expect_optimized(args, {"-O"});
  // Each file's first image alone, with the options' delay and disposal.
  args = {"-20", "-d1"};
  for (const Animation& a : peers())
    args.push_back(dir.path() + "/" + a.name);
  expect_same_moments(args);
}

// The moments `picks` of `anim` as they show, against those `out` shows.
void expect_moments(const Bytes& anim, const std::vector<int>& picks, const Bytes& out) {
  const fixture::Shown in = fixture::shown_frames(anim);
  const fixture::Shown got = fixture::shown_frames(out);
  ASSERT_TRUE(got.ok) << got.error;
  ASSERT_EQ(got.frames.size(), picks.size());
  for (std::size_t i = 0; i < picks.size(); ++i) {
    SCOPED_TRACE(i);
    const fixture::ShownFrame& want = in.frames[static_cast<std::size_t>(picks[i])];
    EXPECT_TRUE(got.frames[i].rgba == want.rgba);
    EXPECT_EQ(got.frames[i].delay, want.delay);
  }
}

TEST(Unoptimize, PicksReversalsAndBouncesShowTheMomentsTheyPick) {
  fixture::TempDir dir;
  for (const char* name : {"imagemagick-previous.gif", "ffmpeg-testsrc.gif", "gifsicle-O3.gif"}) {
    SCOPED_TRACE(name);
    const Bytes anim =
        fixture::read_file(ZOETRIX_SOURCE_DIR "/tests/fixtures/peers/" + std::string(name));
    const std::string path = dir.write(name, anim);
    const int n = static_cast<int>(fixture::shown_frames(anim).frames.size());
    std::vector<int> backward, bounce;
    for (int i = n - 1; i >= 0; --i)
      backward.push_back(i);
    for (int i = 0; i < n; ++i)
      bounce.push_back(i);
    for (int i = n - 2; i > 0; --i)
      bounce.push_back(i);
    const fixture::RunResult reversed = run({"-U", path + "#-1-0"});
    ASSERT_EQ(reversed.status, 0) << reversed.err;
    EXPECT_EQ(reversed.err, "");
    expect_moments(anim, backward, reversed.out);
    const fixture::RunResult bounced = run({"-U", "-a", "--bounce", path});
    ASSERT_EQ(bounced.status, 0) << bounced.err;
    EXPECT_EQ(bounced.err, "");
    expect_moments(anim, bounce, bounced.out);
    const fixture::RunResult both = run({"-U", "-O", path + "#-1-0"});
    ASSERT_EQ(both.status, 0) << both.err;
    EXPECT_EQ(fixture::display_difference(reversed.out, both.out), "");
    EXPECT_LE(both.out.size(), reversed.out.size());
  }
}

}  // namespace

namespace {

// An animation of three frames with its second frame's data changed by
// `damage`, which is given the data (code size byte through terminator).
Bytes damaged(const std::function<Bytes(const Bytes&)>& damage) {
  namespace gifs = zoetrix::check::engine_gifs;
  Bytes gif = gifs::animation(12, 8, gifs::colours(4, 1),
                              {gifs::picture(0, 0, 12, 8, 4, 1), gifs::picture(2, 2, 6, 4, 4, 2),
                               gifs::picture(0, 0, 12, 8, 4, 3)});
  zoetrix::check::ParsedGif parsed;
  zoetrix::check::parse_gif(gif, parsed);
  const std::string& data = parsed.frames[1].data;
  const std::size_t at = gif.find(data);
  return gif.substr(0, at) + damage(data) + gif.substr(at + data.size());
}

TEST(Unoptimize, SaysOfADamagedInputWhatTheMergeSays) {
  struct Case {
    const char* name;
    Bytes gif;
  };
  const Case cases[] = {
      {"data that ends before its end code",
       damaged([](const Bytes& d) { return d.substr(0, 3) + Bytes(1, '\0'); })},
      {"data cut short", damaged([](const Bytes& d) { return d.substr(0, 4); })},
      {"stray bytes after a frame", damaged([](const Bytes& d) { return d + "\x07\x07"; })},
      {"not a GIF", "PNG, not a GIF"},
  };
  fixture::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.write("damaged.gif", c.gif);
    const fixture::RunResult plain = run({"-a", path});
    const fixture::RunResult unoptimized = run({"-a", "-U", path});
    EXPECT_EQ(unoptimized.status, plain.status);
    EXPECT_EQ(unoptimized.err, plain.err);
    EXPECT_NE(plain.err, "");
  }
}

TEST(Unoptimize, RefusesAScreenTooLargeToCompose) {
  fixture::TempDir dir;
  fixture::GifSpec wide;
  wide.width = 5000;
  wide.height = 4000;
  wide.global_table = zoetrix::check::engine_gifs::colours(4, 1);
  fixture::ImageSpec image;
  image.pixels = {1};
  image.lzw.min_code_size = 2;
  wide.images = {image};
  const std::string path = dir.write("wide.gif", fixture::make_gif(wide));
  const fixture::RunResult r = run({"-U", path});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, path +
                       ": its screen of 5000x4000 pixels is too large to unoptimize (-U composes "
                       "at most 16777216 pixels); leave out -U for this file\n");
  // Optimising, it passes through as it is.
  const fixture::RunResult plain = run({path});
  const fixture::RunResult optimized = run({"-O", path});
  EXPECT_EQ(optimized.status, 0);
  EXPECT_TRUE(optimized.out == plain.out);
}

}  // namespace

namespace {

TEST(Optimize, RewritesFilesInPlaceWithTheSameMoments) {
  fixture::TempDir dir;
  const auto cases = zoetrix::check::engine_gifs::cases();
  const Bytes original = std::find_if(cases.begin(), cases.end(), [](const auto& c) {
                           return std::string(c.name) == "one pixel changes";
                         })->gif;
  const std::string path = dir.write("anim.gif", original);
  const fixture::RunResult r = run({"-b", "-O", path});
  ASSERT_EQ(r.status, 0) << r.err;
  const Bytes rewritten = fixture::read_file(path);
  EXPECT_LT(rewritten.size(), original.size());
  EXPECT_EQ(fixture::display_difference(original, rewritten), "");

  // Optimised again it is no smaller: left as it was, and said so; asked
  // for a loop count too, it is rewritten all the same.
  const fixture::RunResult again = run({"-q", "-b", "-O", path});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.err, path + " is left as it was: -O makes it no smaller\n");
  EXPECT_TRUE(fixture::read_file(path) == rewritten);
  const fixture::RunResult looped = run({"-q", "-b", "-O", "-l3", path});
  EXPECT_EQ(looped.status, 0) << looped.err;
  EXPECT_EQ(looped.err, "");
  const std::string plain = dir.write("plain.gif", original);
  ASSERT_EQ(run({"-q", "-b", "-l3", plain}).status, 0);
  EXPECT_EQ(fixture::display_difference(fixture::read_file(plain), fixture::read_file(path)), "");
}

}  // namespace
