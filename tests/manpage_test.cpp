// The manual page: groff finds nothing to warn about in it, its title line
// names the program's version, and it has the usual sections and every
// option.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/run.h"
#include "support/shell.h"

namespace {

namespace fs = std::filesystem;
using fixture::Bytes;
using fixture::man_page;

// The full path of `program` found on PATH, or empty.
std::string find_on_path(const std::string& program) {
  // When PATH is unset the search falls back to "/usr/bin:/bin", so the test can still find groff
  // in the usual places.
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty PATH entry means the current directory, as in the shell: "/usr/bin::/bin" yields
    // "." for its middle entry.
    const fs::path candidate = fs::path(dir.empty() ? "." : dir) / program;
    // The first directory holding an executable of that name wins, matching the shell's lookup
    // order.
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

TEST(InstallManPage, GroffFindsNothingToWarnAbout) {
  const std::string groff = find_on_path("groff");
  if (groff.empty()) GTEST_SKIP() << "groff is not installed";
  ASSERT_TRUE(fs::exists(man_page())) << man_page();
  // The -ww flag turns on every warning and -z throws away the formatted page, so any text on
  // stdout or stderr can only be a diagnostic.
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
    // An rfind at position 0 is a starts-with test, and only the first .TH line is taken.
    if (line.rfind(".TH ", 0) == 0) {
      title = line;
      break;
    }
  }
  // If the page has no .TH line, title stays empty and this assertion fails.
  ASSERT_EQ(title.rfind(".TH ZOETRIX 1 ", 0), 0u) << title;
  const auto version = fixture::zoetrix({"--version"});
  ASSERT_FALSE(version.out.empty());
  ASSERT_EQ(version.out.back(), '\n');
  // The version output minus its newline is wrapped in double quotes, so "V\n" becomes "\"V\"",
  // the quoted field groff expects in the title line.
  const std::string quoted = "\"" + version.out.substr(0, version.out.size() - 1) + "\"";
  EXPECT_NE(title.find(quoted), std::string::npos) << title;
}

TEST(InstallManPage, HasTheUsualSectionsAndEveryOption) {
  const Bytes text = fixture::read_file(man_page().string());
  ASSERT_FALSE(text.empty()) << man_page();
  // Each needle begins with a newline so it must start a line; the backslashes are groff escapes
  // (\- a hyphen, \fB, \fI and \fR font changes).
  for (const char* needle :
       {"\n.SH NAME\nzoetrix \\- ", "\n.SH SYNOPSIS\n", "\n.SH DESCRIPTION\n", "\n.SH OPTIONS\n",
        "\n.SH \"EXIT STATUS\"\n", "\n.SH EXAMPLES\n", "\n.SH \"SEE ALSO\"\n",
        // Every option of the usage text, and the two long ones.
        "\n.BI \\- delay\n", "\n\\fB\\-\\fIr\\fB,\\fIg\\fB,\\fIb\\fR\n", "\n.BI \\-l loops\n",
        "\n.BI \\-d disposal\n", "\n.B \\-\\-help\n", "\n.B \\-\\-version\n",
        // The options for the whole run.
        "\n\\fB\\-o\\fR \\fIfile\\fR, \\fB\\-o\\fIfile\\fR, \\fB\\-\\-output=\\fIfile\\fR, "
        "\\fB\\-\\-output\\fR \\fIfile\\fR\n",
        "\n.BR \\-q \", \" \\-\\-quiet\n", "\n.BR \\-a \", \" \\-\\-all\\-frames\n",
        "\n\\fB\\-\\-screen=fit\\fR, \\fB\\-\\-screen fit\\fR\n",
        "\n\\fB\\-\\-screen=\\fIW\\fBx\\fIH\\fR, \\fB\\-\\-screen\\fR \\fIW\\fBx\\fIH\\fR\n",
        "\n.B \\-\\-share\\-palette\n", "\n.B \\-\\-\n",
        // Editing and inspecting.
        "\n.B \\-\\-bounce\n",
        "\n\\fB\\-\\-speed=\\fIfactor\\fR, \\fB\\-\\-speed\\fR \\fIfactor\\fR\n",
        "\n.BR \\-b \", \" \\-\\-batch\n", "\n.BR \\-O \", \" \\-\\-optimize\n",
        "\n.BR \\-U \", \" \\-\\-unoptimize\n",
        "\n\\fB\\-\\-info\\fR, \\fB\\-\\-info=text\\fR, \\fB\\-\\-info=json\\fR\n",
        "\n.SH \"FRAME SELECTIONS\"\n", "\n.SH \"EDITING AND INSPECTING\"\n",
        "\n.SH \"INFO OUTPUT\"\n", "\n.SS \"The JSON of \\-\\-info=json\"\n"}) {
    // EXPECT rather than ASSERT lets one run report every missing needle, not just the first.
    EXPECT_NE(text.find(needle), Bytes::npos) << "missing: " << needle;
  }
}

}  // namespace
