// The program as a shell user meets it: --help and --version, the refusal to
// write GIF data to a terminal, installation into a prefix, and the manual
// page.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/gif_fixture.h"
#include "support/decode.h"
#include "support/run.h"

namespace {

namespace fs = std::filesystem;
using fixture::Bytes;

// The usage text as --help prints it.
const Bytes kHelp =
    "Usage:\nzoetrix [-<r>,<g>,<b>] [-<delay>] [-l<loops>] [-d<disp>] *.gif > anim.gif\n\n"
    "   -<r>,<g>,<b>   set transparency, ie -192,192,192, default: no transparency\n"
    "   -<delay>       set delay of between images in 1/100th secs, ie -100\n"
    "                      default 50 (0.5secs)\n"
    "   -l<loops>      set loop counter, ie -l0 (ever) or -l1000, default no loops\n"
    "   -d<disposal>   set disposal 0 = no action, 1 = no dispose,\n"
    "                               2 = restore background, 3 = restore previous\n"
    "                      default 2\n"
    "\n   You have to use 'clean'-GIFs! For secure use 87a-GIFs like XV and Corel-Draw\n"
    "   normaly generates. With Paint-Shop-Pro 3.1 it doesn't work!\n"
    "   For more Information look at\n"
    "          https://zoetrix.example.org/\n"
    "\n";

const Bytes kVersion = "zoetrix 1.32\n";

// Names parametrised tests after their cases, in test names and messages.
template <class Case>
std::string case_name(const testing::TestParamInfo<Case>& info) {
  return info.param.name;
}
template <class Case>
void print_case(const Case& c, std::ostream* os) {
  *os << c.name;
}

// A small single-image GIF; `phase` changes the picture.
Bytes small_gif(int phase) {
  fixture::GifSpec desc;
  desc.width = 8;
  desc.height = 6;
  desc.global_table = fixture::palette({{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, 1);
  fixture::ImageSpec image;
  image.width = 8;
  image.height = 6;
  image.pixels = fixture::picture(8, 6, 4, phase);
  image.lzw.min_code_size = 2;
  desc.images.push_back(image);
  return fixture::make_gif(desc);
}

// A directory with two input GIFs and response files, the working directory
// of the runs below.
class Workspace {
 public:
  Workspace() {
    dir_.write("a.gif", small_gif(0));
    dir_.write("b.gif", small_gif(3));
    dir_.write("files.txt", "a.gif\nb.gif\n");
    dir_.write("options.txt", "-20\r\n-d1\r\n");
    dir_.write("help.txt", "-20\n--help\n");
  }
  const std::string& path() const { return dir_.path(); }
  fixture::RunResult run(const std::vector<std::string>& args,
                         const fixture::Stdout& to = fixture::Captured{}) const {
    return fixture::zoetrix(args, {.cwd = dir_.path(), .stdout_to = to});
  }

 private:
  fixture::TempDir dir_;
};

// ---------------------------------------------------------------------------
// --help and --version

struct AnswerCase {
  const char* name;
  std::vector<std::string> args;
  Bytes out;
};
void PrintTo(const AnswerCase& c, std::ostream* os) {
  print_case(c, os);
}

class HelpAnswers : public testing::TestWithParam<AnswerCase> {};

TEST_P(HelpAnswers, OnStandardOutputAlone) {
  const AnswerCase& c = GetParam();
  Workspace ws;
  const auto r = ws.run(c.args);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, c.out);
  // Answered before anything else: no banner, no file read.
  EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Help, HelpAnswers,
    testing::Values(AnswerCase{"Help", {"--help"}, kHelp},
                    AnswerCase{"Version", {"--version"}, kVersion},
                    AnswerCase{"FirstOfTheTwoWins", {"--help", "--version"}, kHelp},
                    AnswerCase{"FirstOfTheTwoWinsAgain", {"--version", "--help"}, kVersion},
                    AnswerCase{"AfterOptions", {"-20", "-l0", "-255,0,0", "--help"}, kHelp},
                    AnswerCase{
                        "FilesAreNotMerged", {"a.gif", "missing.gif", "--version"}, kVersion},
                    AnswerCase{"FromAResponseFile", {"@help.txt"}, kHelp}),
    case_name<AnswerCase>);

// With no arguments, or a bad option, the same usage text goes to standard
// error after the banner and an empty line.
TEST(HelpText, UsageOnStandardErrorIsTheSameText) {
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  for (const Case& c : {Case{{}, 0}, Case{{"-x"}, 1}, Case{{"-20", "--hlep"}, 1}}) {
    Workspace ws;
    const auto r = ws.run(c.args);
    SCOPED_TRACE(c.args.empty() ? "no arguments" : c.args.back());
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    ASSERT_GT(r.err.size(), kHelp.size());
    EXPECT_EQ(r.err.substr(r.err.size() - kHelp.size() - 2), "\n\n" + kHelp);
    EXPECT_EQ(r.err.rfind("=== Zoetrix Rev 1.32 ===", 0), 0u);
  }
}

// ---------------------------------------------------------------------------
// Standard output on a terminal

// The banner, as a run with its output on a pipe shows it.
Bytes banner(const Workspace& ws) {
  const auto r = ws.run({"-20"});
  const Bytes echo = "Delay: 20 (0.20 secs)\n";
  EXPECT_GT(r.err.size(), echo.size());
  EXPECT_EQ(r.err.substr(r.err.size() - echo.size()), echo);
  return r.err.substr(0, r.err.size() - echo.size());
}

struct TerminalCase {
  const char* name;
  std::vector<std::string> args;
};
void PrintTo(const TerminalCase& c, std::ostream* os) {
  print_case(c, os);
}

// Runs that name a file are refused before any file is read.
class TerminalRefusal : public testing::TestWithParam<TerminalCase> {};

TEST_P(TerminalRefusal, OneLineAndStatus1) {
  Workspace ws;
  const Bytes expected_banner = banner(ws);
  const auto r = ws.run(GetParam().args, fixture::OnTerminal{});
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  ASSERT_EQ(r.err.rfind(expected_banner, 0), 0u) << r.err;
  const Bytes message = r.err.substr(expected_banner.size());
  // Exactly one line, which tells to redirect.
  ASSERT_FALSE(message.empty());
  EXPECT_EQ(message.find('\n'), message.size() - 1) << message;
  EXPECT_NE(message.find("redirect"), Bytes::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(Terminal, TerminalRefusal,
                         testing::Values(TerminalCase{"OneFile", {"a.gif"}},
                                         TerminalCase{"TwoFiles", {"a.gif", "b.gif"}},
                                         // Refused before the file would fail to open.
                                         TerminalCase{"MissingFile", {"missing.gif"}},
                                         // Options are not even echoed.
                                         TerminalCase{"FileAfterOptions",
                                                      {"-20", "-l0", "-d1", "a.gif"}},
                                         TerminalCase{"FileBeforeABadOption", {"a.gif", "-x"}},
                                         TerminalCase{"FilesFromAResponseFile", {"@files.txt"}},
                                         TerminalCase{"FilesFromAPattern", {"*.gif"}}),
                         case_name<TerminalCase>);

struct UnchangedCase {
  const char* name;
  std::vector<std::string> args;
  int status;
};
void PrintTo(const UnchangedCase& c, std::ostream* os) {
  print_case(c, os);
}

// Runs that name no file behave on a terminal exactly as on a pipe.
class TerminalUnchanged : public testing::TestWithParam<UnchangedCase> {};

TEST_P(TerminalUnchanged, SameAsOnAPipe) {
  const UnchangedCase& c = GetParam();
  Workspace ws;
  const auto piped = ws.run(c.args);
  const auto r = ws.run(c.args, fixture::OnTerminal{});
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(piped.status, c.status);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.err, piped.err);
  EXPECT_EQ(r.out, piped.out);
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, TerminalUnchanged,
    testing::Values(UnchangedCase{"OptionsOnly", {"-20", "-l0", "-192,192,192"}, 0},
                    UnchangedCase{"OptionsFromAResponseFile", {"@options.txt"}, 0},
                    UnchangedCase{"NoArguments", {}, 0}, UnchangedCase{"Help", {"--help"}, 0},
                    UnchangedCase{"Version", {"--version"}, 0},
                    UnchangedCase{"HelpWithAFile", {"a.gif", "--help"}, 0},
                    UnchangedCase{"UnknownOption", {"-20", "-x"}, 1}),
    case_name<UnchangedCase>);

// Output redirected to a file is written in full, the same bytes as on a pipe.
TEST(TerminalRedirected, OutputGoesToTheFile) {
  Workspace ws;
  const auto piped = ws.run({"-10", "-l0", "a.gif", "b.gif"});
  ASSERT_EQ(piped.status, 0) << piped.err;
  const std::string file = ws.path() + "/anim.gif";
  const auto r = ws.run({"-10", "-l0", "a.gif", "b.gif"}, fixture::ToFile{file});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, piped.err);
  const Bytes written = fixture::read_file(file);
  EXPECT_EQ(written, piped.out);
  const auto gif = fixture::decode_gif(written);
  ASSERT_TRUE(gif.ok) << gif.error;
  ASSERT_EQ(gif.frames.size(), 2u);
  EXPECT_EQ(gif.frames[0].indices, fixture::picture(8, 6, 4, 0));
  EXPECT_EQ(gif.frames[1].indices, fixture::picture(8, 6, 4, 3));
  EXPECT_EQ(gif.frames[1].delay, 10);
  EXPECT_EQ(gif.loop_count, 0);
}

// ---------------------------------------------------------------------------
// Installation and the manual page

fs::path man_page() {
  return fs::path(ZOETRIX_SOURCE_DIR) / "docs" / "zoetrix.1";
}

// The full path of `program` found on PATH, or empty.
std::string find_on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const fs::path candidate = fs::path(dir.empty() ? "." : dir) / program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

// Every regular file under `root`, as paths relative to it.
std::set<std::string> files_under(const fs::path& root) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), root).string());
  }
  return files;
}

struct InstallCase {
  const char* name;
  const char* prefix;  // empty: a directory of the test
  bool destdir;        // staged under DESTDIR
};
void PrintTo(const InstallCase& c, std::ostream* os) {
  print_case(c, os);
}

class InstallInto : public testing::TestWithParam<InstallCase> {};

TEST_P(InstallInto, ProgramAndManualPage) {
  const InstallCase& c = GetParam();
  const std::string cmake = ZOETRIX_CMAKE_COMMAND;
  const std::string build = ZOETRIX_BINARY_DIR;
  ASSERT_EQ(access(cmake.c_str(), X_OK), 0) << "cannot run " << cmake;
  ASSERT_TRUE(fs::exists(fs::path(build) / "cmake_install.cmake")) << build;

  fixture::TempDir tmp;
  const std::string prefix = *c.prefix != '\0' ? c.prefix : tmp.path() + "/prefix";
  const std::string stage = tmp.path() + "/stage";
  std::vector<std::string> args;
  if (c.destdir) args = {"-E", "env", "DESTDIR=" + stage, cmake};
  args.insert(args.end(), {"--install", build, "--prefix", prefix});
  const auto install = fixture::run(cmake, args, {.timeout_seconds = 120});
  ASSERT_EQ(install.status, 0) << install.out << install.err;

  // Everything lands under the prefix, itself under DESTDIR when one is set.
  const fs::path top = c.destdir ? fs::path(stage) : fs::path(prefix);
  const fs::path root = c.destdir ? top / fs::path(prefix).relative_path() : top;
  const fs::path under = fs::relative(root, top);
  EXPECT_EQ(
      files_under(top),
      (std::set<std::string>{(under / "bin/zoetrix").lexically_normal().string(),
                             (under / "share/man/man1/zoetrix.1").lexically_normal().string()}));

  const auto version = fixture::run((root / "bin/zoetrix").string(), {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, kVersion);
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(fixture::read_file((root / "share/man/man1/zoetrix.1").string()),
            fixture::read_file(man_page().string()));
}

INSTANTIATE_TEST_SUITE_P(Install, InstallInto,
                         testing::Values(InstallCase{"Prefix", "", false},
                                         InstallCase{"DestdirAndPrefix",
                                                     "/opt/zoetrix-install-test", true}),
                         case_name<InstallCase>);

TEST(InstallManPage, GroffFindsNothingToWarnAbout) {
  const std::string groff = find_on_path("groff");
  if (groff.empty()) GTEST_SKIP() << "groff is not installed";
  ASSERT_TRUE(fs::exists(man_page())) << man_page();
  const auto r = fixture::run(groff, {"-ww", "-z", "-man", man_page().string()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

TEST(InstallManPage, TitleLineNamesTheProgramsVersion) {
  std::ifstream page(man_page());
  ASSERT_TRUE(page) << man_page();
  std::string line;
  std::string title;
  while (std::getline(page, line)) {
    if (line.rfind(".TH ", 0) == 0) {
      title = line;
      break;
    }
  }
  ASSERT_EQ(title.rfind(".TH ZOETRIX 1 ", 0), 0u) << title;
  const auto version = fixture::zoetrix({"--version"});
  ASSERT_FALSE(version.out.empty());
  ASSERT_EQ(version.out.back(), '\n');
  const std::string quoted = "\"" + version.out.substr(0, version.out.size() - 1) + "\"";
  EXPECT_NE(title.find(quoted), std::string::npos) << title;
}

TEST(InstallManPage, HasTheUsualSectionsAndEveryOption) {
  const Bytes text = fixture::read_file(man_page().string());
  ASSERT_FALSE(text.empty()) << man_page();
  for (const char* needle :
       {"\n.SH NAME\nzoetrix \\- ", "\n.SH SYNOPSIS\n", "\n.SH DESCRIPTION\n", "\n.SH OPTIONS\n",
        "\n.SH \"EXIT STATUS\"\n", "\n.SH EXAMPLES\n", "\n.SH \"SEE ALSO\"\n",
        // Every option of the usage text, and the two long ones.
        "\n.BI \\- delay\n", "\n\\fB\\-\\fIr\\fB,\\fIg\\fB,\\fIb\\fR\n", "\n.BI \\-l loops\n",
        "\n.BI \\-d disposal\n", "\n.B \\-\\-help\n", "\n.B \\-\\-version\n"}) {
    EXPECT_NE(text.find(needle), Bytes::npos) << "missing: " << needle;
  }
}

}  // namespace
