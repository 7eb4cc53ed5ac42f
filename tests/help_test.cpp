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

// The help text --help prints.
const Bytes kHelp =
    "Usage: zoetrix [OPTION | FILE]... > anim.gif\n"
    "       zoetrix [OPTION | FILE]... -o anim.gif\n"
    "\n"
    "Turns the first image of each GIF FILE into one frame of an animated GIF89a\n"
    "written to standard output. Colour tables and compressed image data are\n"
    "copied as they are, never decoded. An option takes effect for the files\n"
    "named after it; a FILE of - is standard input.\n"
    "\n"
    "Options for the files after them:\n"
    "  -DELAY       delay after each frame in hundredths of a second, 0 to 65535\n"
    "               (default 50); example: -100 waits one second\n"
    "  -R,G,B       transparent colour, each component 0 to 255, matched to the\n"
    "               nearest colour of each frame's table (default: the transparent\n"
    "               colour the input itself marks, if any); example: -255,255,255\n"
    "  -lLOOPS      loop count, 0 to 65535, 0 loops for ever; only before the first\n"
    "               file (default: no loop block, the animation plays once);\n"
    "               example: -l0\n"
    "  -dDISPOSAL   what a viewer does with a frame before the next one, 0 to 7:\n"
    "               0 nothing said, 1 leave it, 2 restore the background, 3 restore\n"
    "               what was there before (default 2); example: -d1\n"
    "\n"
    "Options for the whole run, anywhere on the line:\n"
    "  -o FILE, -oFILE, --output=FILE, --output FILE\n"
    "               write to FILE instead of standard output; a file is replaced\n"
    "               only when the run succeeds (it may also be an input), a link\n"
    "               is followed, a FIFO or device is written as it is;\n"
    "               example: -o anim.gif\n"
    "  -q, --quiet  no banner, option echo or progress lines; warnings and errors\n"
    "               are still shown; example: zoetrix -q *.gif -o anim.gif\n"
    "  -a, --all-frames\n"
    "               every image of every input becomes a frame, keeping its own\n"
    "               control block (delay, disposal, transparency) where no option\n"
    "               sets a field, and the first loop count the inputs hold unless\n"
    "               -l is given; example: zoetrix -a intro.gif main.gif > joined.gif\n"
    "  --screen=fit, --screen fit\n"
    "               make the logical screen just large enough for every frame;\n"
    "               example: zoetrix -a --screen=fit small.gif large.gif > both.gif\n"
    "  --screen=WxH, --screen WxH\n"
    "               set the logical screen's size, each 1 to 65535;\n"
    "               example: --screen=640x480\n"
    "  --share-palette\n"
    "               leave out a frame's colour table when it equals the global\n"
    "               one: the same pixels in a smaller file;\n"
    "               example: zoetrix --share-palette -l0 f*.gif > small.gif\n"
    "  @LIST        read arguments from the file LIST, one per line, options too;\n"
    "               example: @frames.lst\n"
    "  --           every argument after it is a file, even one that begins with\n"
    "               '-'; example: zoetrix -- -intro.gif > anim.gif\n"
    "  --help       show this help and exit; example: zoetrix --help\n"
    "  --version    show the version and exit; example: zoetrix --version\n"
    "One-letter options may be joined: -qa is -q -a.\n"
    "\n"
    "Patterns such as 'frames/*.gif' that reach zoetrix unexpanded are expanded\n"
    "in natural order (f2.gif before f10.gif); every name found is a file, never\n"
    "an option.\n"
    "\n"
    "Examples:\n"
    "  zoetrix -100 -l0 *.gif > anim.gif\n"
    "  zoetrix -20 intro.gif -100 pause.gif -20 outro*.gif -o show.gif\n"
    "  zoetrix -qa -l0 anim.gif -o anim.gif\n"
    "  zoetrix -q -a --screen=fit part1.gif part2.gif > joined.gif\n"
    "\n"
    "Exit status: 0 when the animation was written, 1 on any error, 255 when a\n"
    "response file cannot be read.\n"
    "\n"
    "More: man zoetrix\n";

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
    EXPECT_EQ(r.err.rfind("=== Zoetrix Rev 1.32 ===", 0), 0u);
  }
}

}  // namespace
