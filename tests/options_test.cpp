// Reading options: what each valid one sets and echoes, and every way one is
// refused.

#include <gtest/gtest.h>

#include "base/stop.h"
#include "driver/options.h"
#include "support/messages.h"

namespace {

using zoetrix::Option;

// Each case reads one argument as an option, checks the line it echoes, then applies it to a
// default FrameSettings and compares all four fields, so an option that changes more than its own
// field fails here.
TEST(Options, ValidValuesSetAndEcho) {
  const struct {
    const char* arg;
    const char* echo;
    // Written in the order delay, transparent colour, disposal, loop count; the rows show the
    // defaults as 50, -1, 2, -1, and only the field the option names moves. Colours pack red in
    // the low byte: -255,0,1 gives 0x0100FF. Delays are hundredths, so 100 echoes 1.00 secs, and
    // leading zeros are dropped, so -007 gives 7.
    zoetrix::FrameSettings settings;  // what the option makes of the defaults
  } cases[] = {
      {"-100", "Delay: 100 (1.00 secs)\n", {100, -1, 2, -1}},
      {"-0", "Delay: 0 (0.00 secs)\n", {0, -1, 2, -1}},
      {"-007", "Delay: 7 (0.07 secs)\n", {7, -1, 2, -1}},
      {"-65535", "Delay: 65535 (655.35 secs)\n", {65535, -1, 2, -1}},
      {"-192,192,192", "Transparency: 192 192 192\n", {50, 0xC0C0C0, 2, -1}},
      {"-255,0,1", "Transparency: 255 0 1\n", {50, 0x0100FF, 2, -1}},
      {"-0,0,0", "Transparency: 0 0 0\n", {50, 0, 2, -1}},
      {"-l0", "Loops: 0\n", {50, -1, 2, 0}},
      {"-l65535", "Loops: 65535\n", {50, -1, 2, 65535}},
      {"-d0", "DisposalMode: 0\n", {50, -1, 0, -1}},
      {"-d7", "DisposalMode: 7\n", {50, -1, 7, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    // An empty result means a file name rather than an option, so the assert stops the test before
    // it dereferences nothing.
    const std::optional<Option> option = zoetrix::read_option(c.arg);
    ASSERT_TRUE(option);
    EXPECT_EQ(zoetrix::echo_line(*option), c.echo);
    // Default-constructed, so each expected value is the default plus the one change the option
    // makes.
    zoetrix::FrameSettings settings;
    zoetrix::apply(*option, settings);
    EXPECT_EQ(settings.delay, c.settings.delay);
    EXPECT_EQ(settings.transparent_colour, c.settings.transparent_colour);
    EXPECT_EQ(settings.disposal, c.settings.disposal);
    EXPECT_EQ(settings.loop_count, c.settings.loop_count);
  }
}

// An option's number is the whole rest of the argument, decimal digits only,
// within what it sets.
TEST(Options, MalformedOrOutOfRangeIsRefused) {
  // These tails end every message of their option family, so each case below gives only its own
  // opening and appends the shared rest.
  const std::string delay = "a delay is 0 to 65535 hundredths of a second; see zoetrix --help\n";
  const std::string loops =
      "a loop count is 0 to 65535, and 0 loops for ever; see zoetrix --help\n";
  const std::string colour = "write -R,G,B with each component 0 to 255; see zoetrix --help\n";
  const std::string disposal =
      "a disposal is 0 to 7: 0 none, 1 leave the frame, 2 restore the background, 3 restore "
      "what was there before; see zoetrix --help\n";
  // Numbers too large are quoted with their own digits, even twenty of them, so the reading
  // reports the text it was given instead of a wrapped value. A sign, space, point or exponent
  // makes the number not whole: -l-1 and -1e2 are refused, not read as negative or scaled.
  const struct {
    const char* arg;
    std::string message;
  } cases[] = {
      {"-70000", "Bad option -70000: the delay 70000 is too large; " + delay},
      {"-4294967295", "Bad option -4294967295: the delay 4294967295 is too large; " + delay},
      {"-99999999999999999999",
       "Bad option -99999999999999999999: the delay 99999999999999999999 is too large; " + delay},
      {"-0.5", "Bad option -0.5: the delay must be a whole number; " + delay},
      {"-1e2", "Bad option -1e2: the delay must be a whole number; " + delay},
      {"-12abc", "Bad option -12abc: the delay must be a whole number; " + delay},
      {"-l70000", "Bad option -l70000: the loop count 70000 is too large; " + loops},
      {"-l", "Bad option -l: the loop count must be a whole number; " + loops},
      {"-l-1", "Bad option -l-1: the loop count must be a whole number; " + loops},
      {"-l 5", "Bad option -l 5: the loop count must be a whole number; " + loops},
      {"-d9", "Bad option -d9: the disposal 9 is too large; " + disposal},
      {"-d", "Bad option -d: the disposal must be a whole number; " + disposal},
      {"-dx", "Bad option -dx: the disposal must be a whole number; " + disposal},
      {"-300,0,0", "Bad option -300,0,0: the red component 300 is too large; " + colour},
      {"-256,0,0", "Bad option -256,0,0: the red component 256 is too large; " + colour},
      {"-0,256,0", "Bad option -0,256,0: the green component 256 is too large; " + colour},
      {"-0,0,32768", "Bad option -0,0,32768: the blue component 32768 is too large; " + colour},
      {"-5,6", "Bad option -5,6: a transparent colour has three components, not 2; " + colour},
      {"-1,2,3,4",
       "Bad option -1,2,3,4: a transparent colour has three components, not 4; " + colour},
      {"-,1,2", "Bad option -,1,2: the red component must be a whole number; " + colour},
      {"-5, 6,7", "Bad option -5, 6,7: the green component must be a whole number; " + colour},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    // A bad option is thrown as a Stop rather than returned, so reaching the next line means the
    // argument was wrongly accepted.
    try {
      zoetrix::read_option(c.arg);
      ADD_FAILURE() << "accepted";
    } catch (const zoetrix::Stop& stop) {
      EXPECT_EQ(stop.message.kind, zoetrix::MessageKind::BadOption);
      EXPECT_EQ(zoetrix::wording(stop.message), c.message);
      // Status 1 is what the run ends with when this stop escapes.
      EXPECT_EQ(stop.status(), 1);
    }
  }
}

TEST(Options, UnknownOptionIsNamedBeforeTheUsage) {
  // Each literal is copied into a string so the expected Message can be built from it. The message
  // names the argument exactly as given. Case matters (-L0), and "- 5" and "-+5" are not taken as
  // delays.
  for (const std::string arg : {"-x", "--bar", "- 5", "-+5", "-L0", "-qz", "--screens"}) {
    SCOPED_TRACE(arg);
    try {
      zoetrix::read_option(arg);
      ADD_FAILURE() << "accepted";
    } catch (const zoetrix::Stop& stop) {
      EXPECT_EQ(stop.message, zoetrix::Message(zoetrix::MessageKind::UnknownOption, arg));
      EXPECT_EQ(stop.status(), 1);
    }
  }
}

TEST(Options, AnythingElseIsAFileName) {
  // An empty name, a lone dash, digits without a dash and a dash after the first character all
  // stay file names.
  for (const char* name : {"a.gif", "", "x-1", "100", "./-x", "l0", "-"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(zoetrix::read_option(name));
  }
}

// Options for the whole run, wherever they stand.
TEST(Options, RunOptions) {
  // The program's name fills index 0, so reading starts at 1. Every visited argument must be a run
  // option, so read_run_option has to move i past a value given as the next argument (out.gif
  // after -o), or that value would be visited and fail.
  auto read = [](std::vector<std::string> texts) {
    std::vector<zoetrix::Arg> args{zoetrix::Arg{"zoetrix"}};
    for (auto& t : texts)
      args.push_back(zoetrix::Arg{t});
    zoetrix::WholeRunOptions run;
    for (std::size_t i = 1; i < args.size(); ++i)
      EXPECT_TRUE(zoetrix::read_run_option(args, i, run)) << args[i].text;
    return run;
  };
  const zoetrix::WholeRunOptions all =
      read({"-q", "-a", "--share-palette", "--screen=640x480", "-o", "out.gif"});
  EXPECT_TRUE(all.quiet);
  EXPECT_TRUE(all.merge.all_frames);
  EXPECT_TRUE(all.merge.share_palette);
  ASSERT_TRUE(all.merge.screen);
  EXPECT_EQ(all.merge.screen->width, 640u);
  EXPECT_EQ(all.merge.screen->height, 480u);
  EXPECT_EQ(all.output, "out.gif");
  // A sized --screen leaves fit_screen off; fit and a size are separate settings.
  EXPECT_FALSE(all.fit_screen);
  const zoetrix::WholeRunOptions longer =
      read({"--quiet", "--all-frames", "--screen=fit", "--output=-x.gif"});
  EXPECT_TRUE(longer.quiet && longer.merge.all_frames && longer.fit_screen);
  EXPECT_EQ(longer.output, "-x.gif");
  // The spellings of the usual conventions: values after a long option or
  // attached to a short one, and one-letter options clustered.
  const zoetrix::WholeRunOptions spelled = read({"-qa", "--screen", "64x48", "-oout.gif"});
  EXPECT_TRUE(spelled.quiet && spelled.merge.all_frames);
  ASSERT_TRUE(spelled.merge.screen);
  EXPECT_EQ(spelled.merge.screen->width, 64u);
  EXPECT_EQ(spelled.output, "out.gif");
  EXPECT_EQ(read({"--output", "o.gif"}).output, "o.gif");
  // In a cluster only the last letter may take a value, here the next argument.
  EXPECT_EQ(read({"-aqo", "o.gif"}).output, "o.gif");
  EXPECT_TRUE(read({"--screen", "fit"}).fit_screen);

  const std::string screen =
      "write --screen=fit or --screen=WIDTHxHEIGHT, each 1 to 65535, for example "
      "--screen=640x480; see zoetrix --help\n";
  const std::string output = "give -o FILE once, for example -o anim.gif; see zoetrix --help\n";
  const struct {
    std::vector<std::string> args;
    std::string message;
  } refused[] = {
      {{"-o"}, "Bad option -o: the output file's name is missing; " + output},
      {{"--output="}, "Bad option --output=: the output file's name is missing; " + output},
      {{"-o", "a.gif", "--output=b.gif"},
       "Bad option --output=b.gif: the output file is given twice; " + output},
      {{"--screen=big"}, "Bad option --screen=big: the screen is fit or a size; " + screen},
      {{"--screen=0x10"}, "Bad option --screen=0x10: a screen has no side of 0; " + screen},
      {{"--screen=70000x10"},
       "Bad option --screen=70000x10: the width 70000 is too large; " + screen},
      {{"--screen=10x"}, "Bad option --screen=10x: the height must be a whole number; " + screen},
      {{"--screen", "big"}, "Bad option --screen big: the screen is fit or a size; " + screen},
      {{"--output"}, "Bad option --output: the output file's name is missing; " + output},
      {{"--screen=fit", "--screen=10x10"},
       "Bad option --screen=10x10: the screen is given twice; give --screen once, for example "
       "--screen=fit or --screen=640x480; see zoetrix --help\n"},
  };
  // The traced argument is the last one, which in these cases is the one the message names: a
  // repeated -o or --screen is refused at its second giving, and "--screen big" is quoted as both
  // arguments joined by a space.
  for (const auto& c : refused) {
    SCOPED_TRACE(c.args.back());
    try {
      read(c.args);
      ADD_FAILURE() << "accepted";
    } catch (const zoetrix::Stop& stop) {
      EXPECT_EQ(stop.message.kind, zoetrix::MessageKind::BadOption);
      EXPECT_EQ(zoetrix::wording(stop.message), c.message);
    }
  }
}

}  // namespace
