// Helpers for tests that run the program on the two worked-example files.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run.h"
#include "support/shell.h"
#include "support/worked_example.h"

namespace fixture {

// a.gif and b.gif of the worked example, in a fresh directory.
class TwoFiles : public testing::Test {
 protected:
  void SetUp() override {
    a_ = dir_.write("a.gif", kA);
    b_ = dir_.write("b.gif", kB);
  }
  TempDir dir_;
  std::string a_, b_;
};

// Standard error after the banner's three lines, which must be there.
inline std::string after_banner(const std::string& err) {
  std::size_t pos = 0;
  for (int i = 0; i < 3 && pos != std::string::npos; ++i) {
    pos = err.find('\n', pos);
    if (pos != std::string::npos) ++pos;
  }
  EXPECT_NE(pos, std::string::npos) << err;
  EXPECT_EQ(err.substr(0, kBannerStart.size()), kBannerStart);
  return pos == std::string::npos ? err : err.substr(pos);
}

// The lines of standard error after the banner's three, which must be there.
inline std::vector<std::string> lines_after_banner(const std::string& err) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < err.size()) {
    std::size_t end = err.find('\n', pos);
    if (end == std::string::npos) end = err.size();
    lines.push_back(err.substr(pos, end - pos));
    pos = end + 1;
  }
  EXPECT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.empty() ? "" : lines[0].substr(0, kBannerStart.size()), kBannerStart);
  lines.erase(lines.begin(),
              lines.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(3, lines.size())));
  return lines;
}

// The last line of standard error after the banner ("" when there is none,
// which fails the test).
inline std::string last_line_after_banner(const std::string& err) {
  const std::vector<std::string> lines = lines_after_banner(err);
  EXPECT_FALSE(lines.empty()) << err;
  return lines.empty() ? "" : lines.back();
}

// What a program using the library made (its output and the words of its
// warnings) against what zoetrix makes of `args`, run with -q, which must
// succeed.
inline void expect_as_the_program(std::vector<std::string> args, const std::string& out,
                                  const std::string& warnings) {
  args.insert(args.begin(), "-q");
  const RunResult cli = zoetrix(args);
  ASSERT_EQ(cli.status, 0) << cli.err;
  EXPECT_TRUE(out == cli.out) << "the interface's bytes differ from the program's";
  EXPECT_EQ(warnings, cli.err);
}

}  // namespace fixture
