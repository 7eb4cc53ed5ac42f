// Whole runs of the program: what reaches standard output and standard
// error, and the exit status, for good runs and for each kind of failure.

#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures/gif_fixture.h"
#include "support/cli.h"
#include "support/messages.h"
#include "support/usage_text.h"

namespace {

using fixture::Bytes;
using fixture::kDefaultControl;
using fixture::kHeaderA;
using fixture::kImageA;
using fixture::kImageB;

const Bytes kUsage = "\n" + fixture::kUsage;

using fixture::last_line_after_banner;
using fixture::line_of;
using fixture::lines_after_banner;
using Kind = zoetrix::MessageKind;

// b.gif's 1x2 frame on a.gif's 2x1 screen.
class Cli : public fixture::TwoFiles {
 protected:
  void SetUp() override {
    TwoFiles::SetUp();
    kOutsideB = line_of(Kind::FrameOutsideScreen, b_, {1, 2, 0, 0, 2, 1});
  }
  Bytes kOutsideB;
};

TEST_F(Cli, NoArgumentsGivesUsage) {
  const auto r = fixture::zoetrix({});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(fixture::after_banner(r.err), kUsage);
}

// The command line is read and checked as a whole before anything is
// written: a bad option, an unknown one, a file that cannot be opened, or no
// file at all ends the run with standard output empty.
TEST_F(Cli, CommandLineCheckedBeforeAnythingIsWritten) {
  const std::string dir = dir_.path() + "/frames.d";
  ASSERT_TRUE(std::filesystem::create_directory(dir));
  const std::string options_only = dir_.write("options.lst", "-l0\n-100\n");
  const std::string missing = dir_.path() + "/missing.gif";
  const Bytes nothing = line_of(Kind::NothingToMerge) + "\n";
  const Bytes unknown = line_of(Kind::UnknownOption, "-x") + "\n" + kUsage;
  const struct {
    const char* name;
    std::vector<std::string> args;
    Bytes err;  // after the banner
  } cases[] = {
      {"options only", {"-l0"}, nothing},
      {"several options only", {"-100", "-d1", "-0,0,0"}, nothing},
      {"a response file of options only", {"@" + options_only}, nothing},
      {"an unknown option between files", {a_, "-x", b_}, unknown},
      {"an unknown option after the files", {a_, b_, "-x"}, unknown},
      {"a delay out of range",
       {a_, "-70000", b_},
       "Bad option -70000: the delay 70000 is too large; a delay is 0 to 65535 hundredths of a "
       "second; see zoetrix --help\n"},
      {"a disposal out of range after the files",
       {a_, b_, "-d9"},
       "Bad option -d9: the disposal 9 is too large; a disposal is 0 to 7: 0 none, 1 leave the "
       "frame, 2 restore the background, 3 restore what was there before; see zoetrix --help\n"},
      {"a colour of two components",
       {"-5,6", a_},
       "Bad option -5,6: a transparent colour has three components, not 2; write -R,G,B with "
       "each component 0 to 255; see zoetrix --help\n"},
      {"a missing file among others",
       {a_, missing, b_},
       line_of(Kind::CannotOpenInput, missing) + "\n"},
      {"a directory", {a_, dir}, line_of(Kind::CannotOpenInput, dir) + "\n"},
      {"an empty name", {"-10", a_, ""}, line_of(Kind::CannotOpenInput, "") + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = fixture::zoetrix(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(fixture::after_banner(r.err), c.err);
  }
}

// Options that cannot change any frame are echoed and warned of; the run
// goes on.
TEST_F(Cli, OptionsWithoutEffectAreWarnedOf) {
  const auto r = fixture::zoetrix({"-100", a_, "-l0", "-20", b_, "-d1", "-5"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kHeaderA + fixture::graphic_control(0x08, 100, 0) + kImageA +
                       fixture::graphic_control(0x08, 20, 0) + kImageB + ";");
  EXPECT_EQ(lines_after_banner(r.err),
            (std::vector<Bytes>{
                "Delay: 100 (1.00 secs)", "Merging " + a_ + " ...", "Loops: 0",
                "-l0 stands after the first file and has no effect; a loop count must come "
                "before the first file",
                "Delay: 20 (0.20 secs)", "Merging " + b_ + " ...", kOutsideB, "DisposalMode: 1",
                "-d1 stands after the last file and has no effect; an option applies to the "
                "files named after it",
                "Delay: 5 (0.05 secs)",
                "-5 stands after the last file and has no effect; an option applies to the "
                "files named after it"}));
}

// An input that is the very file standard output writes to (found by
// identity, whatever the path) is left out; if nothing else is left, there
// is nothing to merge.
TEST_F(Cli, TheOutputFileIsNoInput) {
  const std::string anim = dir_.path() + "/anim.gif";
  const fixture::RunOptions to_file{.stdout_to = fixture::ToFile{anim}};
  const std::string other_path = dir_.path() + "/./anim.gif";
  const auto r = fixture::zoetrix({a_, other_path, b_}, to_file);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(fixture::read_file(anim),
            kHeaderA + kDefaultControl + kImageA + kDefaultControl + kImageB + ";");
  EXPECT_EQ(lines_after_banner(r.err),
            (std::vector<Bytes>{line_of(Kind::LeavingOutOutput, other_path),
                                "Merging " + a_ + " ...", "Merging " + b_ + " ...", kOutsideB}));

  const auto alone = fixture::zoetrix({anim}, to_file);
  EXPECT_EQ(alone.status, 1);
  EXPECT_EQ(fixture::read_file(anim), "");
  EXPECT_EQ(last_line_after_banner(alone.err), line_of(Kind::NothingToMerge));
}

TEST_F(Cli, MergesFilesInOrder) {
  const auto r = fixture::zoetrix({a_, b_, a_});
  EXPECT_EQ(r.status, 0);
  const Bytes image_a_later(
      "\x2C\x00\x00\x00\x00\x02\x00\x01\x00\x80\x00\x00\x00\xFF\xFF\xFF"
      "\x02\x02\x44\x0A\x00",
      21);
  EXPECT_EQ(r.out, kHeaderA + kDefaultControl + kImageA + kDefaultControl + kImageB +
                       kDefaultControl + image_a_later + ";");
  EXPECT_EQ(lines_after_banner(r.err),
            (std::vector<Bytes>{"Merging " + a_ + " ...", "Merging " + b_ + " ...", kOutsideB,
                                "Merging " + a_ + " ..."}));
}

// Every stop met while merging: its one message, status 1, and the output
// as written up to it, without a trailer.
TEST_F(Cli, FatalStops) {
  const std::string not_gif = dir_.write("note.txt", "hello, world\n");
  const std::string cut = dir_.write("cut.gif", fixture::kA.substr(0, 31));
  const std::string header_only = dir_.write("header.gif", fixture::kA.substr(0, 19) + ";");
  const std::string no_trailer = dir_.write("unended.gif", fixture::kA.substr(0, 19));
  const std::string huge_code =
      dir_.write("size13.gif", fixture::kA.substr(0, 29) + "\x0D" + fixture::kA.substr(30));
  const std::string longname(300, 'n');
  const struct {
    std::vector<std::string> args;
    Bytes out;
    Bytes message;
  } cases[] = {
      {{dir_.path() + "/" + longname},
       "",
       line_of(Kind::CannotOpenInput, dir_.path() + "/" + longname)},
      {{a_, not_gif}, kHeaderA + kDefaultControl + kImageA, line_of(Kind::NotAGif, not_gif)},
      {{cut}, kHeaderA + kDefaultControl + kImageA.substr(0, 12), line_of(Kind::DataCutShort, cut)},
      {{a_, header_only},
       kHeaderA + kDefaultControl + kImageA,
       line_of(Kind::HoldsNoImage, header_only)},
      {{a_, no_trailer},
       kHeaderA + kDefaultControl + kImageA,
       line_of(Kind::UnexpectedEnd, no_trailer)},
      {{huge_code},
       kHeaderA + kDefaultControl + kImageA.substr(0, 10),
       line_of(Kind::CodeSizeTooLarge, huge_code, {13})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const auto r = fixture::zoetrix(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.out);
    const auto lines = lines_after_banner(r.err);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.message);
    // A "Merging" line per file begun, then the message; a file that cannot
    // be opened is found before any is begun.
    EXPECT_EQ(lines.size(), c.out.empty() ? 1 : c.args.size() + 1);
  }
}

// Warnings do not stop the run: the frame is closed and the next one follows.
TEST_F(Cli, WarningsLetTheRunGoOn) {
  // a.gif's data with its terminator put before the end code's byte, after
  // one of its two pixels.
  const std::string early =
      dir_.write("early.gif", fixture::kA.substr(0, 30) + Bytes("\x01\x44\x00\x3B", 4));
  const std::string tail = dir_.write("tail.gif", fixture::kA.substr(0, 33));
  const auto r = fixture::zoetrix({early, tail, b_});
  EXPECT_EQ(r.status, 0);
  const Bytes image_a_later("\x2C\x00\x00\x00\x00\x02\x00\x01\x00\x80\x00\x00\x00\xFF\xFF\xFF", 16);
  EXPECT_EQ(r.out, kHeaderA + kDefaultControl + kImageA.substr(0, 11) + Bytes("\x01\x44\x00", 3) +
                       kDefaultControl + image_a_later + Bytes("\x02\x02\x44\x0A\x00", 5) +
                       kDefaultControl + kImageB + ";");
  EXPECT_EQ(lines_after_banner(r.err),
            (std::vector<Bytes>{
                "Merging " + early + " ...", line_of(Kind::ImageCutShort, early, {32, 1, 2, 1, 1}),
                "Merging " + tail + " ...", line_of(Kind::DataCutAfterEndCode, tail),
                "Merging " + b_ + " ...", kOutsideB}));
}

// Image data whose code names an entry beyond the next to be defined is
// copied as it is (stored files may rely on that), and named with the byte
// at which decoders give up; stray bytes before an image are named too.
TEST_F(Cli, DamageThatDecodersMeetIsReported) {
  fixture::CodeWriter codes;
  for (const fixture::Code c : {fixture::Code{4, 3}, {0, 3}, {7, 3}, {5, 4}})
    codes.put(c.code, c.width);
  const Bytes data = "\x02" + fixture::sub_blocks(codes.bytes());
  const Bytes header = fixture::kA.substr(0, 19);
  const Bytes image = fixture::kA.substr(19, 10) + data;
  const std::string damaged = dir_.write("damaged.gif", header + image + ";");
  const std::string stray = dir_.write("stray.gif", header + "\x01\x02" + image + ";");
  const auto r = fixture::zoetrix({"-q", damaged, stray});
  EXPECT_EQ(r.status, 0) << r.err;
  // The code 7 ends in the second byte of codes, after the length byte at 30.
  EXPECT_EQ(r.err, line_of(Kind::DamagedCode, damaged, {32, 7, 6}) + "\n" +
                       line_of(Kind::StrayBytesSkipped, stray, {2, 19}) + "\n" +
                       line_of(Kind::DamagedCode, stray, {34, 7, 6}) + "\n");
  EXPECT_EQ(r.out, "GIF89a" + header.substr(6) + kDefaultControl + image + kDefaultControl +
                       fixture::kA.substr(19, 9) + "\x80" + fixture::kA.substr(13, 6) + data + ";");
}

TEST_F(Cli, WriteFailureIsReported) {
  fixture::RunOptions to_full;
  to_full.stdout_to = fixture::ToFile{"/dev/full"};
  const auto r = fixture::zoetrix({a_, b_}, to_full);
  EXPECT_EQ(r.status, 1);
  const auto lines = lines_after_banner(r.err);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "Can't write to standard output: No space left on device");
}

}  // namespace
