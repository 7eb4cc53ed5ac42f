// Standard output on a terminal: a run that would write GIF data there is
// refused with one line, a run that writes none behaves as on a pipe, and
// output redirected to a file is written in full.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/gif_fixture.h"
#include "support/decode.h"
#include "support/shell.h"

namespace {

using fixture::Bytes;
using fixture::case_name;
using fixture::print_case;
using fixture::Workspace;

// The banner, as a run with its output on a pipe shows it: three lines.
Bytes banner(const Workspace& ws) {
  const auto r = ws.run({"a.gif"});
  std::size_t end = 0;
  for (int i = 0; i < 3; ++i)
    end = r.err.find('\n', end) + 1;
  EXPECT_EQ(r.err.rfind("=== Zoetrix Rev ", 0), 0u) << r.err;
  return r.err.substr(0, end);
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

// Runs that name no file, or whose command line is refused, behave on a
// terminal exactly as on a pipe.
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
    testing::Values(UnchangedCase{"OptionsOnly", {"-20", "-l0", "-192,192,192"}, 1},
                    UnchangedCase{"OptionsFromAResponseFile", {"@options.txt"}, 1},
                    UnchangedCase{"FileBeforeAnUnknownOption", {"a.gif", "-x"}, 1},
                    UnchangedCase{"FileAfterABadOption", {"-d9", "a.gif"}, 1},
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

}  // namespace
