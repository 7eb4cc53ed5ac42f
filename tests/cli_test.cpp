// Whole runs of the program: what reaches standard output and standard
// error, and the exit status, for good runs and for each kind of failure.

#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures/gif_fixture.h"
#include "support/cli.h"

namespace {

using fixture::Bytes;
using fixture::kDefaultControl;
using fixture::kHeaderA;
using fixture::kImageA;
using fixture::kImageB;

const Bytes kUsageStart =
    "\nUsage:\nzoetrix [-<r>,<g>,<b>] [-<delay>] [-l<loops>] [-d<disp>] *.gif > anim.gif\n\n";

using fixture::lines_after_banner;
using Cli = fixture::TwoFiles;

TEST_F(Cli, NoArgumentsGivesUsage) {
  const auto r = fixture::zoetrix({});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find(kUsageStart), Bytes::npos);
  EXPECT_EQ(r.err.substr(r.err.size() - 2), "\n\n");
}

TEST_F(Cli, OptionsOnlyWriteTheTrailer) {
  const auto r = fixture::zoetrix({"-100"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, ";");
  EXPECT_EQ(lines_after_banner(r.err), (std::vector<Bytes>{"Delay: 100 (1.00 secs)"}));
}

TEST_F(Cli, UnknownOptionAfterFilesGivesUsageAndStatus1) {
  const auto r = fixture::zoetrix({a_, "-x", b_});
  EXPECT_EQ(r.status, 1);
  // a.gif stays written; no trailer follows.
  EXPECT_EQ(r.out, kHeaderA + kDefaultControl + kImageA);
  EXPECT_NE(r.err.find(kUsageStart), Bytes::npos);
  EXPECT_EQ(r.err.find("Merging " + b_), Bytes::npos);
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
            (std::vector<Bytes>{"Merging " + a_ + " ...", "Merging " + b_ + " ...",
                                "Merging " + a_ + " ..."}));
}

// Every fatal stop: its one message, status 1, and the output as written
// up to it, without a trailer.
TEST_F(Cli, FatalStops) {
  const std::string dir = dir_.path() + "/frames.d";
  ASSERT_TRUE(std::filesystem::create_directory(dir));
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
      {{a_, dir_.path() + "/missing.gif"},
       kHeaderA + kDefaultControl + kImageA,
       "Can't open " + dir_.path() + "/missing.gif for reading."},
      {{a_, dir}, kHeaderA + kDefaultControl + kImageA, "Can't open " + dir + " for reading."},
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
    EXPECT_EQ(lines.size(), c.args.size() + 1);  // a "Merging" line per file, then the message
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
                "Merging " + b_ + " ..."}));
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
