// What only the Windows build has, run under Wine: command lines as cmd.exe
// hands them over (quoted patterns stay, unquoted ones are expanded),
// drive letters and backslashes, response files in CR LF and UTF-16, names
// beyond ASCII, names found on a drive that stores capitals only, standard
// error in CR LF, and output redirected by cmd.exe.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "base/utf16.h"
#include "fixtures/gif_fixture.h"
#include "support/cli.h"
#include "support/messages.h"

namespace {

namespace fs = std::filesystem;
using fixture::Bytes;
using fixture::kDefaultControl;
using fixture::kHeaderA;
using fixture::kImageA;
using fixture::kImageB;
using Lines = std::vector<std::string>;

// a.gif then b.gif, merged with the default settings, and the warning
// that comes with it when b.gif is named so.
const Bytes kMergedAB = kHeaderA + kDefaultControl + kImageA + kDefaultControl + kImageB + ";";
const Bytes kOutsideB =
    "Frame of b.gif is 1x2 at 0,0 and reaches outside the 2x1 screen; viewers cut it off "
    "(--screen=fit makes room)\r\n";

// The name Windows programs under Wine know the POSIX path `path` by.
std::string windows_path(const std::string& path) {
  std::string p = "Z:" + path;
  std::replace(p.begin(), p.end(), '/', '\\');
  return p;
}

// Runs `command` as cmd.exe runs a line of a batch file, in `dir`, where
// "zoetrix" stands for the program; standard output and error are the
// run's, and its status is the command's.
fixture::RunResult run_in_cmd(const std::string& dir, const std::string& command) {
  const std::string program = "\"" + windows_path(ZOETRIX_WINDOWS_EXE) + "\"";
  std::string line = command;
  if (const std::size_t at = line.find("zoetrix"); at != std::string::npos)
    line.replace(at, 7, program);
  std::ofstream(dir + "/run.cmd", std::ios::binary) << "@echo off\r\n"
                                                    << line << "\r\nexit /b %errorlevel%\r\n";
  return fixture::run(ZOETRIX_WINE_RUN, {"cmd.exe", "/c", "run.cmd"}, {.cwd = dir});
}

std::vector<std::string> merged_names(const std::string& err) {
  std::vector<std::string> names;
  for (const std::string& line : fixture::lines_after_banner(err)) {
    if (line.rfind("Merging ", 0) == 0) names.push_back(line.substr(8, line.size() - 12));
  }
  return names;
}

std::vector<std::string> files_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

using WindowsCommandLine = fixture::TwoFiles;

// cmd.exe hands the command line over as typed: quotes say "this very
// name", so a quoted pattern or list is a file name.
TEST_F(WindowsCommandLine, QuotedPatternsAndListsStayAsTyped) {
  dir_.write("files.lst", "a.gif\r\nb.gif\r\n");
  const struct {
    const char* command;
    int status;
    Bytes out, err;
  } cases[] = {
      {"zoetrix -q *.gif", 0, kMergedAB, kOutsideB},
      {"zoetrix -q ?.gif", 0, kMergedAB, kOutsideB},
      {"zoetrix -q \"*.gif\"", 1, "", "Can't open *.gif for reading.\r\n"},
      {"zoetrix -q \"*\".gif", 1, "", "Can't open *.gif for reading.\r\n"},
      {"zoetrix -q @files.lst", 0, kMergedAB, kOutsideB},
      {"zoetrix -q \"@files.lst\"", 1, "", "Can't open @files.lst for reading.\r\n"},
      {"zoetrix -q \"a.gif\" \"b.gif\"", 0, kMergedAB, kOutsideB},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const auto r = run_in_cmd(dir_.path(), c.command);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

// Standard output is binary (GIF data holds bytes 0x0A that stay alone);
// standard error is text, each line ending in CR LF.
TEST_F(WindowsCommandLine, StandardErrorEndsLinesWithCrLf) {
  const auto r = fixture::run(ZOETRIX_BIN, {"-10", a_, b_});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kHeaderA + fixture::graphic_control(0x08, 10, 0) + kImageA +
                       fixture::graphic_control(0x08, 10, 0) + kImageB + ";");
  ASSERT_NE(r.out.find('\n'), Bytes::npos);
  const Bytes expected = "Delay: 10 (0.10 secs)\r\nMerging " + a_ + " ...\r\nMerging " + b_ +
                         " ...\r\nFrame of " + b_ +
                         " is 1x2 at 0,0 and reaches outside the 2x1 screen; viewers cut it off "
                         "(--screen=fit makes room)\r\n";
  ASSERT_GT(r.err.size(), expected.size());
  EXPECT_EQ(r.err.substr(r.err.size() - expected.size()), expected);
  EXPECT_EQ(fixture::fold_crlf(r.err).find("[LF without CR]"), Bytes::npos) << r.err;
  // --help goes to standard output, which is binary: LF alone.
  const auto help = fixture::run(ZOETRIX_BIN, {"--help"});
  EXPECT_EQ(help.out.find('\r'), Bytes::npos);
  EXPECT_EQ(help.out.rfind("Usage: zoetrix ", 0), 0u);
}

// cmd.exe opens the file of "> anim.gif" before the program starts; the
// program knows it by its volume and file index and leaves it out.
TEST_F(WindowsCommandLine, OutputRedirectedByCmdIsNoInput) {
  dir_.write("anim.gif", fixture::kA);
  const auto r = run_in_cmd(dir_.path(), "zoetrix a.gif anim.gif b.gif > anim.gif");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(fixture::read_file(dir_.path() + "/anim.gif"), kMergedAB);
  const Lines lines = fixture::lines_after_banner(fixture::fold_crlf(r.err));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], fixture::line_of(zoetrix::MessageKind::LeavingOutOutput, "anim.gif"));
  EXPECT_EQ(merged_names(fixture::fold_crlf(r.err)), (Lines{"a.gif", "b.gif"}));
}

// -o replaces its file whole, through a temporary file that is gone after.
TEST_F(WindowsCommandLine, OutputFileReplacedWhole) {
  const std::string out = dir_.write("anim.gif", "the old animation");
  const auto r = fixture::zoetrix({"-q", "-o", windows_path(out), a_, b_});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(fixture::read_file(out), kMergedAB);
  EXPECT_EQ(files_in(dir_.path()), (Lines{"a.gif", "anim.gif", "b.gif"}));
  const auto failed = fixture::zoetrix({"-q", "-o", out, a_, "missing.gif"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err,
            fixture::line_of(zoetrix::MessageKind::CannotOpenInput, "missing.gif") + "\n");
  EXPECT_EQ(fixture::read_file(out), kMergedAB);
  EXPECT_EQ(files_in(dir_.path()), (Lines{"a.gif", "anim.gif", "b.gif"}));
}

// The devices NUL and CON are written directly, never replaced by a file
// (under Wine, NUL is /dev/null). Wine without a console has no CON to write
// to: that is said as a write error, and no file is made.
TEST_F(WindowsCommandLine, OutputToDevices) {
  if (!fs::is_character_file("/dev/null")) GTEST_SKIP() << "/dev/null is no device here";
  const auto null = fixture::zoetrix({"-q", "-o", "NUL", a_, a_});
  EXPECT_EQ(null.status, 0) << null.err;
  EXPECT_EQ(null.out, "");
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  const auto console = run_in_cmd(dir_.path(), "zoetrix -q a.gif -o CON");
  if (console.status != 0) {
    EXPECT_EQ(fixture::fold_crlf(console.err).rfind("Can't write to CON: ", 0), 0u) << console.err;
  }
  EXPECT_EQ(files_in(dir_.path()), (Lines{"a.gif", "b.gif", "run.cmd"}));
}

// /? asks for the help, as Windows programs have it.
TEST_F(WindowsCommandLine, SlashQuestionMarkShowsTheHelp) {
  const auto help = fixture::zoetrix({"/?"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, fixture::zoetrix({"--help"}).out);
  EXPECT_EQ(help.err, "");
}

// Paths with drive letters and backslashes: a found name joins the
// directory part as it was typed.
TEST_F(WindowsCommandLine, DriveLettersAndBackslashes) {
  const std::string sub = dir_.path() + "/sub";
  ASSERT_TRUE(fs::create_directory(sub));
  fs::copy_file(a_, sub + "/a.gif");
  fs::copy_file(b_, sub + "/b.gif");
  const std::string full = windows_path(sub);
  const struct {
    const char* name;
    std::string cwd;
    std::vector<std::string> args;
    Lines merged;
  } cases[] = {
      {"backslashes", dir_.path(), {"sub\\*.gif"}, {"sub\\a.gif", "sub\\b.gif"}},
      {"slashes", dir_.path(), {"sub/*.gif"}, {"sub/a.gif", "sub/b.gif"}},
      {"a drive's current directory", sub, {"Z:*.gif"}, {"Z:a.gif", "Z:b.gif"}},
      {"a full path", dir_.path(), {full + "\\*.gif"}, {full + "\\a.gif", full + "\\b.gif"}},
      {"full names",
       dir_.path(),
       {full + "\\a.gif", "sub\\b.gif"},
       {full + "\\a.gif", "sub\\b.gif"}},
      {"a path from the drive's root",
       dir_.path(),
       {full.substr(2) + "\\?.gif"},
       {full.substr(2) + "\\a.gif", full.substr(2) + "\\b.gif"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = fixture::zoetrix(c.args, {.cwd = c.cwd});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, kMergedAB);
    EXPECT_EQ(merged_names(r.err), c.merged);
  }
}

// Response files as Windows tools write them: CR LF line ends, UTF-16 with
// a byte-order mark (PowerShell's "> list"), UTF-8 with or without a mark.
TEST_F(WindowsCommandLine, ResponseFilesInCrLfAndUtf16) {
  const std::u16string lines = u"-20\r\na.gif\r\nb.gif\r\n";
  std::string little = "\xFF\xFE", big = "\xFE\xFF";
  for (const char16_t c : lines) {
    little += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    big += {static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
  }
  dir_.write("crlf.lst", "-20\r\na.gif\r\nb.gif\r\n");
  dir_.write("utf16.lst", little);
  dir_.write("utf16be.lst", big);
  dir_.write("utf8.lst", "\xEF\xBB\xBF-20\r\na.gif\r\nb.gif\r\n\x1A");
  const auto direct = fixture::zoetrix({"-20", "a.gif", "b.gif"}, {.cwd = dir_.path()});
  ASSERT_EQ(direct.status, 0) << direct.err;
  for (const char* list : {"@crlf.lst", "@utf16.lst", "@utf16be.lst", "@utf8.lst"}) {
    SCOPED_TRACE(list);
    const auto r = fixture::zoetrix({list}, {.cwd = dir_.path()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, direct.out);
    EXPECT_EQ(r.err, direct.err);
  }
}

// A list that is neither UTF-16 nor UTF-8 is read in the ANSI code page,
// as programs before UTF-8 wrote it; under Wine here that is Windows-1252.
TEST_F(WindowsCommandLine, ResponseFileInTheAnsiCodePage) {
  const std::string name = "\xC3\xA9t\xC3\xA9.gif";  // été.gif
  fs::copy_file(a_, dir_.path() + "/" + name);
  dir_.write("ansi.lst", "\xE9t\xE9.gif\r\nb.gif\r\n");
  const auto r = fixture::zoetrix({"@ansi.lst"}, {.cwd = dir_.path()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kMergedAB);
  EXPECT_EQ(merged_names(r.err), (Lines{name, "b.gif"}));
}

// Names beyond ASCII, from the command line, from a search and from
// response files, are opened, written and shown as they are (UTF-8 on
// standard error, as on other systems).
TEST_F(WindowsCommandLine, NamesBeyondAscii) {
  const std::string name =
      "\xC3\xB1"
      "and\xC3\xBA-\xE6\x97\xA5\xE6\x9C\xAC-\xF0\x9F\x98\x80.gif";
  const std::string out = "\xC3\xA9t\xC3\xA9.gif";
  fs::copy_file(a_, dir_.path() + "/" + name);
  dir_.write("names.lst", name + "\r\nb.gif\r\n");
  std::string utf16 = "\xFF\xFE";
  for (const char16_t c : zoetrix::utf8_to_utf16(name + "\r\nb.gif\r\n"))
    utf16 += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  dir_.write("names16.lst", utf16);
  const struct {
    const char* name;
    std::vector<std::string> args;
  } cases[] = {
      {"on the command line", {name, "b.gif"}},
      {"found by a pattern", {"*-*.gif", "b.gif"}},
      {"in a UTF-8 list", {"@names.lst"}},
      {"in a UTF-16 list", {"@names16.lst"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-o", out});
    const auto r = fixture::zoetrix(args, {.cwd = dir_.path()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(merged_names(r.err), (Lines{name, "b.gif"}));
    EXPECT_EQ(fixture::read_file(dir_.path() + "/" + out), kMergedAB);
    fs::remove(dir_.path() + "/" + out);
  }
  const std::string missing = "\xC3\xB1-missing.gif";
  const auto r = fixture::zoetrix({missing}, {.cwd = dir_.path()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(fixture::lines_after_banner(r.err), Lines{"Can't open " + missing + " for reading."});
}

// A search matches long names without regard to letter case, leaves out
// entries marked hidden or system, and gives natural order.
TEST_F(WindowsCommandLine, SearchRules) {
  for (const char* n :
       {"f10.gif", "f2.gif", "F1.GIF", "f3.gif2", "f4.gif.bak", "hidden.gif", "system.gif"}) {
    fs::copy_file(a_, dir_.path() + "/" + n);
  }
  for (const char* flag : {"+h hidden.gif", "+s system.gif"}) {
    const std::string command = std::string("attrib ") + flag;
    const auto set = run_in_cmd(dir_.path(), command);
    ASSERT_EQ(set.status, 0) << command << ": " << set.out << set.err;
  }
  const auto attributes = run_in_cmd(dir_.path(), "attrib");
  if (attributes.out.find("H") == std::string::npos)
    GTEST_SKIP() << "this file system keeps no DOS attributes for Wine: " << attributes.out;
  const auto r = fixture::zoetrix({"*.gif"}, {.cwd = dir_.path()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(merged_names(r.err), (Lines{"F1.GIF", "a.gif", "b.gif", "f2.gif", "f10.gif"}));
}

// Names found on a drive whose file system stores capitals only are shown
// in lower case; the directory part stays as typed. Wine reports a drive it
// is told is a CD as CDFS; the test prefix has one, K:.
TEST(WindowsVolumes, NamesFoundOnACdAreLowered) {
  const std::string dir = std::string(ZOETRIX_WINE_CD_DIR) + "/run-" + std::to_string(getpid());
  fs::create_directories(dir);
  std::ofstream(dir + "/A1.GIF", std::ios::binary) << fixture::kA;
  std::ofstream(dir + "/A2.GIF", std::ios::binary) << fixture::kB;
  const std::string prefix = "K:\\run-" + std::to_string(getpid()) + "\\";
  const auto r = fixture::zoetrix({"-q", prefix + "A*.GIF"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kMergedAB);
  EXPECT_EQ(r.err, "Frame of " + prefix +
                       "a2.gif is 1x2 at 0,0 and reaches outside the 2x1 "
                       "screen; viewers cut it off (--screen=fit makes room)\n");
  // The same names elsewhere keep their case.
  const std::string elsewhere = windows_path(dir) + "\\";
  const auto kept = fixture::zoetrix({elsewhere + "A*.GIF"});
  EXPECT_EQ(merged_names(kept.err), (Lines{elsewhere + "A1.GIF", elsewhere + "A2.GIF"}));
  fs::remove_all(dir);
}

}  // namespace
