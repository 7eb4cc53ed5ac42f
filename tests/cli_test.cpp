// Whole runs of the program: what reaches standard output and standard
// error, and the exit status, for good runs and for each kind of failure.

#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures/gif_fixture.h"
#include "support/cli.h"
#include "support/usage_text.h"

namespace {

using fixture::Bytes;
using fixture::kDefaultControl;
using fixture::kHeaderA;
using fixture::kImageA;
using fixture::kImageB;

// The usage text's first lines, up to the empty line after them.
const Bytes kUsageStart = "\n" + fixture::kUsage.substr(0, fixture::kUsage.find("\n\n") + 2);
const Bytes kUsage = "\n" + fixture::kUsage;

using fixture::lines_after_banner;

// b.gif's 1x2 frame on a.gif's 2x1 screen.
class Cli : public fixture::TwoFiles {
 protected:
  void SetUp() override {
    TwoFiles::SetUp();
    kOutsideB = "Frame of " + b_ +
                " is 1x2 at 0,0 and reaches outside the 2x1 screen; viewers "
                "cut it off (--screen=fit makes room)";
  }
  Bytes kOutsideB;
};

TEST_F(Cli, NoArgumentsGivesUsage) {
  const auto r = fixture::zoetrix({});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find(kUsageStart), Bytes::npos);
  EXPECT_EQ(r.err.substr(r.err.size() - 2), "\n\n");
}

// The command line is read and checked as a whole before anything is
// written: a bad option, an unknown one, a file that cannot be opened, or no
// file at all ends the run with standard output empty.
TEST_F(Cli, CommandLineCheckedBeforeAnythingIsWritten) {
  const std::string dir = dir_.path() + "/frames.d";
  ASSERT_TRUE(std::filesystem::create_directory(dir));
  const std::string options_only = dir_.write("options.lst", "-l0\n-100\n");
  const std::string missing = dir_.path() + "/missing.gif";
  const Bytes nothing =
      "Nothing to merge: the command line names no GIF file; name the files after the options, "
      "for example: zoetrix -100 *.gif > anim.gif\n";
  const Bytes unknown =
      "Unknown option -x: the options are listed below; a file name that begins with '-' can "
      "be given as ./-x\n" +
      kUsage;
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
       "Can't open " + missing + " for reading.\n"},
      {"a directory", {a_, dir}, "Can't open " + dir + " for reading.\n"},
      {"an empty name", {"-10", a_, ""}, "Can't open  for reading.\n"},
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
            (std::vector<Bytes>{
                "Leaving out " + other_path + ": it is the file the animation is being written to",
                "Merging " + a_ + " ...", "Merging " + b_ + " ...", kOutsideB}));

  const auto alone = fixture::zoetrix({anim}, to_file);
  EXPECT_EQ(alone.status, 1);
  EXPECT_EQ(fixture::read_file(anim), "");
  EXPECT_EQ(lines_after_banner(alone.err).back(),
            "Nothing to merge: the command line names no GIF file; name the files after the "
            "options, for example: zoetrix -100 *.gif > anim.gif");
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
       "Can't open " + dir_.path() + "/" + longname + " for reading."},
      {{a_, not_gif}, kHeaderA + kDefaultControl + kImageA, not_gif + " is not a GIF file"},
      {{cut}, kHeaderA + kDefaultControl + kImageA.substr(0, 12), "EOF in data stream"},
      {{a_, header_only},
       kHeaderA + kDefaultControl + kImageA,
       "GIF_Read_Header: Unexpected End of File"},
      {{huge_code},
       kHeaderA + kDefaultControl + kImageA.substr(0, 10),
       "LZW minimum code size 13 of " + huge_code + " is above 12"},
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
  // a.gif's data with its terminator put before the end code's byte.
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
                "Merging " + early + " ...", "Image data of " + early + " ends before its end code",
                "Merging " + tail + " ...",
                "Image data of " + tail + " is cut short after its end code; block closed",
                "Merging " + b_ + " ...", kOutsideB}));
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
