// Installation: `cmake --install` puts the program and its manual page under
// a prefix, itself staged under DESTDIR when one is set, and nothing else.

#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/run.h"
#include "support/shell.h"

namespace {

namespace fs = std::filesystem;
using fixture::case_name;
using fixture::kVersion;
using fixture::man_page;
using fixture::print_case;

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

}  // namespace
