// --help and --version answer on standard output alone; with no arguments
// or an unknown option the usage text goes to standard error.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/shell.h"
#include "support/usage_text.h"

namespace {

using fixture::Bytes;
using fixture::case_name;
using fixture::kVersion;
using fixture::print_case;
using fixture::Workspace;

using fixture::kHelp;
using fixture::kUsage;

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

// With no arguments, or an unknown option, the usage text goes to standard
// error after the banner (or the line naming the option) and an empty line.
TEST(HelpText, UsageOnStandardErrorAfterAnEmptyLine) {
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
    ASSERT_GT(r.err.size(), kUsage.size());
    EXPECT_EQ(r.err.substr(r.err.size() - kUsage.size() - 2), "\n\n" + kUsage);
    EXPECT_EQ(r.err.rfind(fixture::kBannerStart, 0), 0u);
  }
}

}  // namespace
