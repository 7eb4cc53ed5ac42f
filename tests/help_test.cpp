// --help and --version answer on standard output alone; with no arguments
// or a bad option the same usage text goes to standard error.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/shell.h"

namespace {

using fixture::Bytes;
using fixture::case_name;
using fixture::kVersion;
using fixture::print_case;
using fixture::Workspace;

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

}  // namespace
