// Option reading and echo, run in process.

#include <gtest/gtest.h>

#include "driver/run.h"
#include "platform/posix_platform.h"

namespace {

TEST(ScanOption, ReadsNumbersModulo2To32) {
  const struct {
    const char* arg;
    const char* pattern;
    int converted;
    std::vector<std::int32_t> values;
  } cases[] = {
      {"-100", "-%u", 1, {100}},
      {"-4294967295", "-%u", 1, {-1}},
      {"-4294967296", "-%u", 1, {0}},
      {"-99999999999", "-%u", 1, {1215752191}},
      {"--5", "-%u", 1, {-5}},
      {"-+7", "-%u", 1, {7}},
      {"- \t12", "-%u", 1, {12}},
      {"-12abc", "-%u", 1, {12}},
      {"-5,6", "-%u,%u,%u", 2, {5, 6}},
      {"-5, 6,7", "-%u,%u,%u", 3, {5, 6, 7}},
      {"-5 ,6,7", "-%u,%u,%u", 1, {5}},
      {"-192,192,192", "-%u,%u,%u", 3, {192, 192, 192}},
      {"-l5", "-%u", 0, {}},
      {"-l-3", "-l%d", 1, {-3}},
      {"-d", "-d%d", 0, {}},
      {"-", "-%u", 0, {}},
      {"x100", "-%u", 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    std::int32_t v[3] = {0, 0, 0};
    EXPECT_EQ(zoetrix::scan_option(c.arg, c.pattern, v), c.converted);
    for (std::size_t i = 0; i < c.values.size(); ++i)
      EXPECT_EQ(v[i], c.values[i]);
  }
}

struct InProcess {
  std::string out, err;
  int status;
};

InProcess run(std::vector<std::string> args) {
  args.insert(args.begin(), "zoetrix");
  std::vector<char*> argv;
  for (auto& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  InProcess r;
  zoetrix::Writer out(&r.out);
  zoetrix::Writer err(&r.err);
  zoetrix::PosixPlatform platform;
  r.status = zoetrix::run_program(static_cast<int>(args.size()), argv.data(), platform, out, err);
  return r;
}

std::string echo(const InProcess& r) {
  // Drop the banner's three lines.
  std::size_t pos = 0;
  for (int i = 0; i < 3; ++i)
    pos = r.err.find('\n', pos) + 1;
  return r.err.substr(pos);
}

TEST(Options, EchoAndOrder) {
  const struct {
    std::vector<std::string> args;
    const char* echo;
  } cases[] = {
      {{"-100"}, "Delay: 100 (1.00 secs)\n"},
      {{"-5,6"}, "Delay: 5 (0.05 secs)\n"},
      {{"-192,192,192"}, "Transparency: 192 192 192\n"},
      {{"-256,0,0"}, "Transparency: 256 0 0\n"},
      {{"-0,0,32768"}, "Transparency: 0 0 32768\n"},
      {{"-4294967295"}, "Delay: -1 (-0.01 secs)\n"},
      {{"-l0", "-l65536"}, "Loops: 0\nLoops: 65536\n"},
      {{"-d3", "-d-2"}, "DisposalMode: 3\nDisposalMode: -2\n"},
  };
  for (const auto& c : cases) {
    const InProcess r = run(c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, ";");
    EXPECT_EQ(echo(r), c.echo);
  }
}

TEST(Options, BadOptionGivesUsageWithStatus1) {
  for (const char* bad : {"-x", "-", "-l", "-dx", "-,1,2"}) {
    SCOPED_TRACE(bad);
    const InProcess r = run({"-10", bad, "-20"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(echo(r).substr(0, 31), "Delay: 10 (0.10 secs)\n\nUsage:\nz");
    EXPECT_EQ(r.err.find("Delay: 20"), std::string::npos);
  }
}

TEST(Options, EmptyArgumentIsAFileName) {
  const InProcess r = run({""});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(echo(r), "Merging  ...\nCan't open  for reading.\n");
}

}  // namespace
