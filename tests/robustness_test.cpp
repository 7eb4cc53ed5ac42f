// Safe on any input: the fuzz findings replayed in memory, truncation and
// byte-replacement sweeps through the real program, and output that fails
// (a full disk, a reader that goes away).
//
// Every run must end in time and never by a signal: either with status 0 and
// output that the independent checks of fixtures/merge_check.h accept (and
// that giflib decodes to one frame per input wherever it decodes the inputs),
// or with status 1 and exactly one known fatal message as the last line of
// standard error.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/edit_check.h"
#include "fixtures/fixture_gifs.h"
#include "fixtures/gif_fixture.h"
#include "fixtures/merge_check.h"
#include "support/decode.h"
#include "support/engine_check.h"
#include "support/run.h"

namespace {

namespace check = zoetrix::check;
namespace gifs = zoetrix::check::gifs;
using fixture::Bytes;

constexpr double kTimeout = 10;  // seconds for one run of the program

bool is_banner_line(const std::string& line) {
  return line.rfind("=== Zoetrix Rev ", 0) == 0 || line.rfind("    Copies every frame", 0) == 0 ||
         line.rfind("    Free software", 0) == 0;
}

// Splits text into lines; a last line without a line feed is kept too.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t p = 0;
  while (p < text.size()) {
    std::size_t e = text.find('\n', p);
    if (e == std::string::npos) e = text.size();
    lines.push_back(text.substr(p, e - p));
    p = e + 1;
  }
  return lines;
}

// Standard error of a run without the banner and the "Merging NAME ..."
// lines.
std::string messages_of(const std::string& err) {
  std::string messages;
  for (const std::string& line : lines_of(err)) {
    if (is_banner_line(line)) continue;
    if (line.rfind("Merging ", 0) == 0 && line.size() > 12 &&
        line.compare(line.size() - 4, 4, " ...") == 0) {
      continue;
    }
    messages += line + "\n";
  }
  return messages;
}

// What the program must have written to standard error for the merge `o`:
// its warnings, then the message it stopped with.
std::string worded(const check::Outcome& o) {
  std::string text;
  for (const zoetrix::Message& m : o.warnings)
    text += zoetrix::wording(m);
  if (o.stopped) text += zoetrix::wording(o.stop_message);
  return text;
}

using Frames = std::vector<std::vector<unsigned char>>;

// How the runs of a sweep ended.
struct Tally {
  int stopped = 0;    // status 1 with a fatal message
  int decoded = 0;    // status 0, output decoded by giflib and compared
  int unchecked = 0;  // status 0, giflib rejects an input: merge checks only
};

// Runs the program on `files` (name, bytes) in `dir` and judges the run.
// When `frames` holds the inputs' first images as giflib decodes them, a
// run with status 0 must give output that giflib decodes to those frames.
// With `all_frames` the program merges every image (-a), and `frames` are
// all the images of the inputs.
void run_and_judge(Tally& tally, const fixture::TempDir& dir,
                   const std::vector<std::pair<std::string, Bytes>>& files,
                   const std::optional<Frames>& frames, const std::string& what,
                   bool all_frames = false) {
  SCOPED_TRACE(what);
  std::vector<check::Input> inputs;
  std::vector<std::string> args;
  if (all_frames) args.push_back("-a");
  for (const auto& [name, bytes] : files) {
    dir.write(name, bytes);
    inputs.push_back({name, bytes});
    args.push_back(name);
  }
  fixture::RunOptions options;
  options.cwd = dir.path();
  options.timeout_seconds = kTimeout;
  const fixture::RunResult r = fixture::zoetrix(args, options);
  ASSERT_FALSE(r.timed_out) << "no end within " << kTimeout << " s";
  ASSERT_EQ(r.signal, 0) << "ended by signal " << r.signal;
  ASSERT_TRUE(r.status == 0 || r.status == 1) << "status " << r.status << "\n" << r.err;

  // The program ends as the same merge in memory ends, byte for byte and
  // message for message, and that merge passes the checks.
  zoetrix::MergeOptions merge;
  merge.all_frames = all_frames;
  const check::Outcome o = check::run_merge(inputs, check::Settings{}, 0, 1 << 12, merge);
  ASSERT_EQ(r.status, o.stopped ? 1 : 0) << r.err;
  ASSERT_TRUE(r.out == o.out) << "the program's output differs from the merge in memory";
  ASSERT_EQ(messages_of(r.err), worded(o));
  ASSERT_TRUE(r.err.empty() || r.err.back() == '\n') << "standard error ends inside a line";
  const std::string failure = check::check_outcome(o, inputs, check::Settings{}, merge);
  ASSERT_EQ(failure, "") << "standard error:\n" << r.err;
  if (r.status != 0) {
    ++tally.stopped;
    return;
  }
  if (!frames) {
    ++tally.unchecked;
    return;
  }
  ++tally.decoded;

  const fixture::DecodedGif d = fixture::decode_gif(r.out);
  ASSERT_TRUE(d.ok) << "giflib rejects the output";
  ASSERT_EQ(d.frames.size(), frames->size());
  for (std::size_t i = 0; i < frames->size(); ++i) {
    EXPECT_EQ(d.frames[i].indices, (*frames)[i]) << "frame " << i;
  }
}

// The first images of `gifs` as giflib decodes them, or nothing if it
// fails on any of them.
std::optional<Frames> first_frames(const std::vector<Bytes>& gifs) {
  Frames frames;
  for (const Bytes& g : gifs) {
    const fixture::DecodedGif d = fixture::decode_gif(g);
    if (!d.ok || d.frames.empty()) return std::nullopt;
    frames.push_back(d.frames[0].indices);
  }
  return frames;
}

struct Fixture {
  const char* name;
  Bytes bytes;
};

std::vector<Fixture> sweep_fixtures() {
  return {{"plain87", gifs::plain87()},
          {"extended89", gifs::extended89()},
          {"interlaced", gifs::interlaced()}};
}

// ---------------------------------------------------------------------------
// The checks themselves must be able to fail.

TEST(RobustChecks, GoodRunPassesAndEveryDamageIsCaught) {
  const std::vector<check::Input> inputs = {{"a.gif", gifs::plain87()},
                                            {"b.gif", gifs::extended89()}};
  check::Settings s;
  s.loop_count = 0;
  const check::Outcome good = check::run_merge(inputs, s);
  ASSERT_FALSE(good.stopped) << zoetrix::wording(good.stop_message);
  ASSERT_EQ(check::check_outcome(good, inputs, s), "");

  check::ParsedGif g;
  ASSERT_EQ(check::parse_gif(good.out, g), "");
  ASSERT_EQ(g.frames.size(), 2u);
  // Offsets into the output: the second frame's image data starts where its
  // bytes are found.
  const std::size_t data1 = good.out.rfind(g.frames[1].data);
  ASSERT_NE(data1, std::string::npos);
  const std::size_t table1 = good.out.rfind(g.frames[1].local_table);

  struct Damage {
    const char* what;
    std::function<void(check::Outcome&)> apply;
  };
  const std::vector<Damage> damages = {
      {"trailer missing", [](check::Outcome& o) { o.out.pop_back(); }},
      {"byte after the trailer", [](check::Outcome& o) { o.out += ';'; }},
      {"image data byte changed", [&](check::Outcome& o) { o.out[data1 + 2] ^= 0x10; }},
      {"colour table entry changed", [&](check::Outcome& o) { o.out[table1 + 4] ^= 0x01; }},
      {"screen width changed", [](check::Outcome& o) { o.out[6] ^= 0x01; }},
      {"signature kept as 87a", [](check::Outcome& o) { o.out[4] = '7'; }},
      {"loop block dropped",
       [](check::Outcome& o) {
         const std::size_t at = o.out.find("\x21\xFF\x0BNETSCAPE2.0");
         o.out.erase(at, 19);
       }},
      {"frame dropped",
       [](check::Outcome& o) {
         const std::size_t second = o.out.rfind("\x21\xF9\x04");
         o.out.erase(second, o.out.size() - 1 - second);
       }},
      {"unknown warning",
       [](check::Outcome& o) { o.warnings.emplace_back(zoetrix::MessageKind::NothingToMerge); }},
      {"cut warning for uncut data",
       [](check::Outcome& o) {
         o.warnings.emplace_back(zoetrix::MessageKind::DataCutAfterEndCode, "a.gif");
       }},
      {"stop where the merge must succeed",
       [](check::Outcome& o) {
         o.stopped = true;
         o.stop_status = 1;
         o.stopped_at = 1;
         o.stop_message = zoetrix::Message(zoetrix::MessageKind::DataCutShort, "b.gif");
       }},
  };
  for (const Damage& d : damages) {
    check::Outcome o = good;
    d.apply(o);
    EXPECT_NE(check::check_outcome(o, inputs, s), "") << d.what;
  }

  // Merging every image, and sharing palettes: the same kinds of damage.
  zoetrix::MergeOptions every;
  every.all_frames = true;
  every.share_palette = true;
  const std::vector<check::Input> animations = {{"a.gif", gifs::animation()},
                                                {"b.gif", gifs::animation()}};
  const check::Outcome all = check::run_merge(animations, s, 0, 1 << 12, every);
  ASSERT_FALSE(all.stopped) << zoetrix::wording(all.stop_message);
  ASSERT_EQ(check::check_outcome(all, animations, s, every), "");
  check::ParsedGif joined;
  ASSERT_EQ(check::parse_gif(all.out, joined), "");
  ASSERT_EQ(joined.frames.size(), 6u);
  const std::vector<Damage> all_damages = {
      {"last frame dropped",
       [](check::Outcome& o) {
         const std::size_t last = o.out.rfind("\x21\xF9\x04");
         o.out.erase(last, o.out.size() - 1 - last);
       }},
      {"a frame's own delay lost",
       [](check::Outcome& o) {
         const std::size_t at = o.out.find(std::string("\x21\xF9\x04\x08\x19\x00", 6));
         o.out[at + 4] = 0x32;
       }},
      {"a shared table written all the same",
       [&](check::Outcome& o) {
         zoetrix::MergeOptions unshared = every;
         unshared.share_palette = false;
         o.out = check::run_merge(animations, s, 0, 1 << 12, unshared).out;
       }},
      {"unknown warning",
       [](check::Outcome& o) { o.warnings.emplace_back(zoetrix::MessageKind::MoreThanOneImage); }},
  };
  for (const Damage& d : all_damages) {
    check::Outcome o = all;
    d.apply(o);
    EXPECT_NE(check::check_outcome(o, animations, s, every), "") << d.what;
  }

  // An input cut after its end code must be closed with padding and a
  // terminator, and warned about.
  Bytes cut = gifs::plain87();
  cut.resize(cut.size() - 2);  // no trailer, no terminator
  const std::vector<check::Input> cut_inputs = {{"c.gif", cut}};
  const check::Outcome closed = check::run_merge(cut_inputs, s);
  ASSERT_EQ(check::check_outcome(closed, cut_inputs, s), "");
  check::Outcome unwarned = closed;
  unwarned.warnings.clear();
  EXPECT_NE(check::check_outcome(unwarned, cut_inputs, s), "");
  check::Outcome unpadded = closed;
  unpadded.out.erase(unpadded.out.size() - 2, 1);  // the added terminator
  EXPECT_NE(check::check_outcome(unpadded, cut_inputs, s), "");

  // A stop must carry the message its input deserves.
  const std::vector<check::Input> bad = {{"x.gif", "GIF89a\x01"}};
  const check::Outcome stopped = check::run_merge(bad, s);
  ASSERT_TRUE(stopped.stopped);
  ASSERT_EQ(check::check_outcome(stopped, bad, s), "");
  check::Outcome wrong = stopped;
  wrong.stop_message = zoetrix::Message(zoetrix::MessageKind::NotAGif, "x.gif");
  EXPECT_NE(check::check_outcome(wrong, bad, s), "");
  wrong.stop_message = zoetrix::Message(zoetrix::MessageKind::UnexpectedEnd, "y.gif");
  EXPECT_NE(check::check_outcome(wrong, bad, s), "");
}

// ---------------------------------------------------------------------------
// Fuzz findings and seeds, replayed in memory.

TEST(RobustRegression, FuzzFindingsAndSeedsEndCleanly) {
  const std::filesystem::path source = ZOETRIX_SOURCE_DIR;
  std::vector<std::filesystem::path> files;
  for (const char* sub : {"fuzz/regressions", "fuzz/seeds"}) {
    const std::filesystem::path dir = source / sub;
    if (!std::filesystem::is_directory(dir)) continue;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      if (e.is_regular_file()) files.push_back(e.path());
    }
  }
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty()) << "no fuzz inputs under " << source;
  int stopped = 0, merged = 0;
  for (const auto& path : files) {
    SCOPED_TRACE(path.string());
    const std::string bytes = fixture::read_file(path.string());
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    EXPECT_EQ(check::check_fuzz_case(data, bytes.size()), "");
    EXPECT_EQ(check::check_edit_case(data, bytes.size()), "");
    EXPECT_EQ(check::check_engine_case(data, bytes.size()), "");
    const check::FuzzCase c = check::decode_fuzz_case(data, bytes.size());
    const check::Outcome o = check::run_merge(c.inputs, c.settings);
    if (o.stopped) {
      ++stopped;
      EXPECT_EQ(o.stop_status, 1);
    } else {
      ++merged;
      check::ParsedGif g;
      EXPECT_EQ(check::parse_gif(o.out, g), "");
    }
  }
  // The seeds reach both ends.
  EXPECT_GT(stopped, 0);
  EXPECT_GT(merged, 0);
}

// ---------------------------------------------------------------------------
// Sweeps through the program.

// Every prefix of an animation merged whole (-a): every image that is there
// is merged, and a cut inside one stops the run or is mended as for a first
// image.
TEST(RobustSweep, EveryPrefixOfAnAnimationWithAllFrames) {
  fixture::TempDir dir;
  Tally tally;
  const Bytes animation = gifs::animation();
  const fixture::DecodedGif whole = fixture::decode_gif(animation);
  ASSERT_TRUE(whole.ok) << whole.error;
  ASSERT_EQ(whole.frames.size(), 3u);
  Frames all;
  for (const auto& f : whole.frames)
    all.push_back(f.indices);
  for (std::size_t n = 0; n <= animation.size(); ++n) {
    const std::optional<Frames> frames =
        n == animation.size() ? std::optional<Frames>(all) : std::nullopt;
    run_and_judge(tally, dir, {{"anim.gif", animation.substr(0, n)}}, frames,
                  "animation cut to " + std::to_string(n) + " bytes", true);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(tally.stopped, 100);
  EXPECT_EQ(tally.decoded, 1);
}

TEST(RobustSweep, EveryPrefixAloneAndAfterAGoodFile) {
  fixture::TempDir dir;
  Tally tally;
  const Bytes good = gifs::plain87();
  for (const Fixture& f : sweep_fixtures()) {
    ASSERT_TRUE(first_frames({f.bytes})) << f.name << " does not decode";
    for (std::size_t n = 0; n <= f.bytes.size(); ++n) {
      // Whatever part of the file is merged, it is the whole first image.
      const Bytes cut = f.bytes.substr(0, n);
      const std::string what = std::string(f.name) + " cut to " + std::to_string(n) + " bytes";
      run_and_judge(tally, dir, {{"cut.gif", cut}}, first_frames({f.bytes}), what + ", alone");
      run_and_judge(tally, dir, {{"good.gif", good}, {"cut.gif", cut}},
                    first_frames({good, f.bytes}), what + ", second");
      if (HasFatalFailure()) return;
    }
  }
  // Cuts inside the first image stop the run; cuts after it do not.
  RecordProperty("stopped", tally.stopped);
  RecordProperty("decoded", tally.decoded);
  EXPECT_GT(tally.stopped, 100);
  EXPECT_GT(tally.decoded, 20);
  EXPECT_EQ(tally.unchecked, 0);
}

TEST(RobustSweep, EveryByteReplaced) {
  // Every byte of the small files takes a few values: the bytes that start
  // blocks, the extremes, and one flipped bit (a different bit from byte to
  // byte). The smallest file is also merged after a good file.
  fixture::TempDir dir;
  Tally tally;
  const Bytes good = gifs::interlaced();
  for (const Fixture& f : sweep_fixtures()) {
    if (std::string(f.name) == "interlaced") continue;  // the good first file
    const bool also_second = std::string(f.name) == "plain87";
    for (std::size_t i = 0; i < f.bytes.size(); ++i) {
      const auto original = static_cast<unsigned char>(f.bytes[i]);
      const unsigned flipped = original ^ (1U << (i % 8));
      for (unsigned value : {0x00U, 0xFFU, 0x2CU, 0x21U, flipped}) {
        if (value == original) continue;
        Bytes b = f.bytes;
        b[i] = static_cast<char>(value);
        char what[80];
        std::snprintf(what, sizeof what, "%s byte %zu 0x%02x -> 0x%02x", f.name, i, original,
                      value);
        // giflib may reject the damaged file; then only the merge checks apply.
        run_and_judge(tally, dir, {{"bad.gif", b}}, first_frames({b}),
                      std::string(what) + ", alone");
        if (also_second) {
          run_and_judge(tally, dir, {{"good.gif", good}, {"bad.gif", b}}, first_frames({good, b}),
                        std::string(what) + ", second");
        }
        if (HasFatalFailure()) return;
      }
    }
  }
  RecordProperty("stopped", tally.stopped);
  RecordProperty("decoded", tally.decoded);
  RecordProperty("unchecked", tally.unchecked);
  EXPECT_GT(tally.stopped, 50);
  EXPECT_GT(tally.decoded, 50);
  EXPECT_GT(tally.unchecked, 10);
}

// ---------------------------------------------------------------------------
// Output that fails.

TEST(RobustOutput, FullDiskGivesOneMessageAndStatus1) {
  fixture::TempDir dir;
  const std::string small = dir.write("small.gif", gifs::plain87());
  const std::string big = dir.write("big.gif", gifs::big(160, 1));
  ASSERT_GT(fixture::read_file(big).size(), 20000u);
  struct Case {
    const char* what;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {
      {"fails at the last flush", {small, small}},
      {"fails in the middle of the merge", std::vector<std::string>(12, big)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fixture::RunOptions options;
    options.stdout_to = fixture::ToFile{"/dev/full"};
    options.timeout_seconds = kTimeout;
    const fixture::RunResult r = fixture::zoetrix(c.args, options);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 1);
    const std::vector<std::string> lines = lines_of(r.err);
    ASSERT_FALSE(lines.empty());
    zoetrix::Message full(zoetrix::MessageKind::CannotWrite, "standard output");
    full.detail = "No space left on device";
    EXPECT_EQ(lines.back() + "\n", zoetrix::wording(full)) << r.err;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
      EXPECT_TRUE(is_banner_line(lines[i]) || lines[i].rfind("Merging ", 0) == 0)
          << "line " << i << ": " << lines[i];
    }
    EXPECT_EQ(r.err.back(), '\n');
  }
}

TEST(RobustOutput, ReaderGoingAwayEndsTheRunWithStatus1) {
  fixture::TempDir dir;
  const Bytes big_gif = gifs::big(200, 2);
  const std::string big = dir.write("big.gif", big_gif);
  // Some 40 times the size of the program's output buffer and a pipe's.
  const std::vector<std::string> args(100, big);
  ASSERT_GT(big_gif.size() * args.size(), std::size_t{4} << 20);

  // The reader takes the first 10 bytes of output and goes away.
  fixture::RunOptions options;
  options.stdout_to = fixture::ClosingPipe{10};
  options.timeout_seconds = kTimeout;
  const fixture::RunResult r = fixture::zoetrix(args, options);
  ASSERT_FALSE(r.timed_out) << "the run went on after its reader left";
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "GIF89a" + big_gif.substr(6, 4));
  int errors = 0;
  for (const std::string& line : lines_of(r.err)) {
    if (is_banner_line(line) || line.rfind("Merging ", 0) == 0) continue;
    ++errors;
    zoetrix::Message broken(zoetrix::MessageKind::CannotWrite, "standard output");
    broken.detail = "Broken pipe";
    EXPECT_EQ(line + "\n", zoetrix::wording(broken));
  }
  EXPECT_LE(errors, 1) << r.err;
}

}  // namespace
