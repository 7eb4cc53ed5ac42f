// Installation: `cmake --install` puts the program, its manual page and the
// library (shared and static, its header, a pkg-config file and a CMake
// package) under a prefix, itself staged under DESTDIR when one is set, and
// nothing else; a C program then builds against the installed library both
// ways users find it, and merges as the program does.

#include <unistd.h>

#include <algorithm>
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
  std::set<std::string> expected;
  for (const char* file :
       {"bin/zoetrix", "share/man/man1/zoetrix.1", "include/zoetrix.h", "lib/libzoetrix.a",
        "lib/libzoetrix.so." ZOETRIX_VERSION ".0", "lib/pkgconfig/zoetrix.pc",
        "lib/cmake/zoetrix/zoetrixConfig.cmake", "lib/cmake/zoetrix/zoetrixConfigVersion.cmake",
        "lib/cmake/zoetrix/zoetrixTargets.cmake"}) {
    expected.insert((under / file).lexically_normal().string());
  }
  std::set<std::string> found = files_under(top);
  // The file of the targets for this build type, whatever it is.
  std::erase_if(found, [](const std::string& f) {
    return f.find("lib/cmake/zoetrix/zoetrixTargets-") != std::string::npos;
  });
  EXPECT_EQ(found, expected);
  EXPECT_EQ(fs::read_symlink(root / "lib/libzoetrix.so.1"), "libzoetrix.so." ZOETRIX_VERSION ".0");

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

// The example program of the library's reference, built against the
// installed library through pkg-config and through find_package, makes the
// same animation as the program.
TEST(InstallLibrary, CProgramsBuildAgainstItAndMergeAsTheProgramDoes) {
  const std::string cmake = ZOETRIX_CMAKE_COMMAND;
  const std::string source = ZOETRIX_SOURCE_DIR;
  fixture::TempDir tmp;
  const std::string prefix = tmp.path() + "/prefix";
  const auto install = fixture::run(cmake, {"--install", ZOETRIX_BINARY_DIR, "--prefix", prefix},
                                    {.timeout_seconds = 120});
  ASSERT_EQ(install.status, 0) << install.err;

  std::vector<std::string> frames;
  for (const auto& e : fs::directory_iterator(source + "/examples/frames"))
    frames.push_back(e.path().string());
  std::sort(frames.begin(), frames.end());
  std::vector<std::string> cli_args = {"-q", "-l0", "-10"};
  cli_args.insert(cli_args.end(), frames.begin(), frames.end());
  const auto expected = fixture::zoetrix(cli_args);
  ASSERT_EQ(expected.status, 0) << expected.err;

  const std::string example = source + "/examples/c/merge.c";
  const std::string env = "PKG_CONFIG_PATH=" + prefix + "/lib/pkgconfig";
  // Built as the library was: with the sanitizers' runtime when it has them.
  const std::string sanitizers = ZOETRIX_SANITIZER_FLAGS;
  const auto built = fixture::run(
      "/bin/sh",
      {"-c", env + " cc -std=c99 -Wall -Werror " + sanitizers + " " + example + " $(" + env +
                 " pkg-config --cflags --libs zoetrix) -o " + tmp.path() + "/merge_pkgconfig"},
      {.timeout_seconds = 120});
  ASSERT_EQ(built.status, 0) << built.err;
  const std::string user = tmp.path() + "/user";
  const auto configured =
      fixture::run(cmake,
                   {"-S", source + "/tests/install", "-B", user, "-DCMAKE_PREFIX_PATH=" + prefix,
                    "-DEXAMPLE=" + example, "-DCMAKE_C_FLAGS=" + sanitizers},
                   {.timeout_seconds = 120});
  ASSERT_EQ(configured.status, 0) << configured.out << configured.err;
  const auto made = fixture::run(cmake, {"--build", user}, {.timeout_seconds = 120});
  ASSERT_EQ(made.status, 0) << made.out << made.err;

  for (const std::string& program :
       {tmp.path() + "/merge_pkgconfig", user + "/merge_shared", user + "/merge_static"}) {
    SCOPED_TRACE(program);
    const std::string out = tmp.path() + "/anim.gif";
    std::vector<std::string> args = {"-c", "LD_LIBRARY_PATH=" + prefix + "/lib \"$0\" \"$@\"",
                                     program, out, "10"};
    args.insert(args.end(), frames.begin(), frames.end());
    const auto r = fixture::run("/bin/sh", args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(fixture::read_file(out) == expected.out) << "the library's animation differs";
  }
  // The shared one really is the installed library.
  const auto deps = fixture::run(
      "/bin/sh", {"-c", "LD_LIBRARY_PATH=" + prefix + "/lib ldd " + user + "/merge_shared"});
  EXPECT_NE(deps.out.find(prefix + "/lib/libzoetrix.so.1"), std::string::npos) << deps.out;
}

}  // namespace
