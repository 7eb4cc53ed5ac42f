// Helpers for tests of the program as a shell user meets it: a working
// directory of inputs and response files, the version line, the manual page,
// and names for parametrised cases.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "base/version.h"
#include "fixtures/gif_fixture.h"
#include "support/run.h"

namespace fixture {

// What --version prints, and how the banner on standard error begins: both
// name the version the build gives the program.
inline const Bytes kVersion = "zoetrix " + std::string(zoetrix::kVersion) + "\n";
inline const Bytes kBannerStart = "=== Zoetrix Rev " + std::string(zoetrix::kVersion) + " ===";

// The manual page in the source tree.
inline std::filesystem::path man_page() {
  return std::filesystem::path(ZOETRIX_SOURCE_DIR) / "docs" / "zoetrix.1";
}

// A small single-image GIF, 8 x 6 pixels in 4 colours; `phase` changes the
// picture (fixture::picture(8, 6, 4, phase)).
Bytes small_gif(int phase);

// A directory with two input GIFs, a.gif (phase 0) and b.gif (phase 3), and
// the response files files.txt (both files), options.txt (options only) and
// help.txt (an option and --help): the working directory of its runs.
class Workspace {
 public:
  Workspace();
  const std::string& path() const { return dir_.path(); }
  RunResult run(const std::vector<std::string>& args, const Stdout& to = Captured{}) const;

 private:
  TempDir dir_;
};

// Names parametrised tests after their cases, in test names and messages.
template <class Case>
std::string case_name(const testing::TestParamInfo<Case>& info) {
  return info.param.name;
}
template <class Case>
void print_case(const Case& c, std::ostream* os) {
  *os << c.name;
}

}  // namespace fixture
