// Inputs as the program meets them: a read that fails part way (made to
// fail by a preloaded library), inputs that can be read only once (FIFOs,
// standard input) in every mode that looks into them before the merge, a
// file named several times, an empty file, and a bounce's warnings.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/animations.h"
#include "support/cli.h"
#include "support/read_faults.h"

namespace {

namespace fs = std::filesystem;
using fixture::Bytes;
using fixture::RunOptions;
using fixture::RunResult;
using Args = std::vector<std::string>;

// A file larger than the ones read whole when they are opened, so that it
// is read as it is merged.
constexpr std::size_t kLargePadding = std::size_t{80} << 10;

class Inputs : public testing::Test {
 protected:
  void SetUp() override { a_ = dir_.write("a.gif", fixture::kA); }
  RunResult run(Args args, const RunOptions& options = {}) const {
    args.insert(args.begin(), "-q");
    return fixture::zoetrix(args, options);
  }
  fixture::TempDir dir_;
  std::string a_;
};

// --- A read that fails --------------------------------------------------

// Runs with read() failing on `file` from `offset` on, through the library
// the tests preload; the count of bytes read from it goes to `count`.
RunOptions failing_reads(const std::string& file, std::size_t offset,
                         const std::string& count = "") {
  RunOptions o;
#ifdef ZOETRIX_FAILING_READ
  o.env = {std::string("LD_PRELOAD=") + ZOETRIX_FAILING_READ,
           "ZOETRIX_READ_FILE=" + fs::canonical(file).string()};
  if (offset != std::string::npos)
    o.env.push_back("ZOETRIX_READ_FAIL_AT=" + std::to_string(offset));
  if (!count.empty()) o.env.push_back("ZOETRIX_READ_COUNT=" + count);
#else
  (void)file, (void)offset, (void)count;
#endif
  return o;
}

bool can_fail_reads() {
#ifdef ZOETRIX_FAILING_READ
  // A sanitized program needs its runtime first among the libraries.
  return std::string(ZOETRIX_SANITIZER_FLAGS).empty();
#else
  return false;
#endif
}

// The last line of `err`, without its line end.
std::string last_line(const std::string& err) {
  const std::string text = err.ends_with('\n') ? err.substr(0, err.size() - 1) : err;
  return text.substr(text.rfind('\n') + 1);
}

// A failed read anywhere in a file, small (read whole when opened) or large
// (read as it is merged), ends the merge with status 1 and names the file
// and the system's reason; -b leaves the file as it was; --info reports it.
TEST_F(Inputs, AFailedReadIsAnErrorWhereverItComes) {
  if (!can_fail_reads()) GTEST_SKIP() << "read() cannot be made to fail in this build";
  for (const std::size_t padding : {std::size_t{0}, kLargePadding}) {
    const fixture::FaultyAnimation clip = fixture::faulty_animation(padding);
    const std::string file = dir_.write("clip.gif", clip.bytes);
    const std::string failed = "Can't read " + file + ": Input/output error";
    for (const fixture::ReadFault& fault : clip.faults) {
      SCOPED_TRACE(std::string(fault.name) + (padding > 0 ? " of a large file" : ""));
      const RunOptions failing = failing_reads(file, fault.offset);
      const RunResult merged = run({"-a", a_, file}, failing);
      EXPECT_EQ(merged.status, 1);
      EXPECT_EQ(last_line(merged.err), failed) << merged.err;

      const RunResult batch = run({"-b", "-l3", file}, failing);
      EXPECT_EQ(batch.status, 1);
      EXPECT_EQ(batch.err, failed + "\n" + file + " is left as it was\n");
      EXPECT_TRUE(fixture::read_file(file) == clip.bytes);

      const RunResult info = run({"--info", a_, file}, failing);
      EXPECT_EQ(info.status, 1);
      EXPECT_NE(info.out.find("  damage: " + failed + "\n"), std::string::npos) << info.out;
      EXPECT_EQ(last_line(info.err), failed);
    }
    const RunResult whole = run({"-a", a_, file}, failing_reads(file, clip.bytes.size() + 1));
    EXPECT_EQ(whole.status, 0) << whole.err;
    EXPECT_TRUE(whole.out == run({"-a", a_, file}).out);
  }
}

// A file named several times, with frames picked each time and played back,
// is read once for the whole run.
TEST_F(Inputs, AFileNamedSeveralTimesIsReadOnce) {
  if (!can_fail_reads()) GTEST_SKIP() << "reads cannot be counted in this build";
  for (const std::size_t padding : {std::size_t{0}, kLargePadding}) {
    SCOPED_TRACE(padding);
    const Bytes clip = fixture::faulty_animation(padding).bytes;
    const std::string file = dir_.write("clip.gif", clip);
    const std::string count = dir_.path() + "/count";
    const RunResult r = run({"--screen=fit", "--bounce", file + "#2", a_, file + "#0-1", file},
                            failing_reads(file, std::string::npos, count));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fixture::read_file(count), std::to_string(clip.size()) + "\n");
  }
}

// Large files beyond the descriptors a run may keep open are opened again
// when they are read, and merge as the others do.
TEST_F(Inputs, ManyLargeFilesUnderALowDescriptorLimit) {
  const Bytes clip = fixture::faulty_animation(kLargePadding).bytes;
  Args files;
  for (int i = 0; i < 24; ++i)
    files.push_back(dir_.write("clip" + std::to_string(i) + ".gif", clip));
  std::string script = "ulimit -n 16 && exec \"$0\" -q -a \"$@\"";
  Args args = {"-c", script, ZOETRIX_BIN};
  args.insert(args.end(), files.begin(), files.end());
  const RunResult limited = fixture::run("/bin/sh", args);
  ASSERT_EQ(limited.status, 0) << limited.err;
  Args all = {"-a"};
  all.insert(all.end(), files.begin(), files.end());
  EXPECT_TRUE(limited.out == run(all).out);
}

// --- Inputs that can be read only once ------------------------------------

// Writes `bytes` into the FIFO `path` from a thread of its own, once a
// reader has opened it (giving up after a while without one).
class FifoWriter {
 public:
  FifoWriter(const std::string& path, const Bytes& bytes)
      : thread_([path, bytes] { write_when_read(path, bytes); }) {}
  ~FifoWriter() { thread_.join(); }
  FifoWriter(const FifoWriter&) = delete;
  FifoWriter& operator=(const FifoWriter&) = delete;

 private:
  static void write_when_read(const std::string& path, const Bytes& bytes) {
    // A reader that goes early makes the write fail, not the tests end.
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    int fd;
    while ((fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
      if (errno != ENXIO || std::chrono::steady_clock::now() > give_up) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::fcntl(fd, F_SETFL, 0);
    for (std::size_t at = 0; at < bytes.size();) {
      const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    ::close(fd);
  }
  std::thread thread_;
};

// Three frames on 16x12, the loop block after the first image.
Bytes late_loop_animation() {
  using fixture::graphic_control;
  using fixture::image;
  const auto greys = fixture::palette({{0, 0, 0}, {90, 90, 90}, {180, 180, 180}}, 1);
  return fixture::animation(
      16, 12, greys,
      {{graphic_control(0x04, 10, 0), image(0, 0, 16, 12, 1)},
       {fixture::loop_block(3) + graphic_control(0x04, 20, 0), image(2, 2, 12, 8, 2)},
       {graphic_control(0x04, 30, 0), image(0, 0, 16, 12, 3)}});
}

// In every mode that looks into an input before the merge, a FIFO or
// standard input (here fed from a FIFO) gives what the file gives: it is
// read once and held. "IN" stands for the input.
TEST_F(Inputs, InputsReadOnlyOnceInEveryModeThatLooksAhead) {
  const struct {
    const char* name;
    Args options;
    Args inputs;
  } cases[] = {
      {"EveryFrame", {"-a"}, {"IN"}},         {"EveryFrameAfterAFile", {"-a"}, {"A", "IN"}},
      {"PickedFrames", {}, {"IN#2-0"}},       {"PickedTwice", {}, {"IN#2", "A", "IN#0-1"}},
      {"Bounce", {"--bounce", "-a"}, {"IN"}}, {"FitScreen", {"--screen=fit"}, {"A", "IN"}},
  };
  const Bytes clip = late_loop_animation();
  const std::string file = dir_.write("clip.gif", clip);
  const std::string fifo = dir_.path() + "/clip.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The options, then "--", after which "-#2" names frames of standard
  // input, then the inputs.
  const auto with = [&](const auto& c, const std::string& input) {
    Args args = c.options;
    args.push_back("--");
    for (const std::string& in : c.inputs)
      args.push_back(in == "A" ? a_ : input + in.substr(2));
    return args;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult expected = run(with(c, file));
    ASSERT_EQ(expected.status, 0) << expected.err;
    RunResult from_fifo;
    {
      FifoWriter writer(fifo, clip);
      from_fifo = run(with(c, fifo), {.timeout_seconds = 10});
    }
    EXPECT_EQ(from_fifo.status, 0) << from_fifo.err;
    EXPECT_TRUE(from_fifo.out == expected.out);
    if (std::string(c.name) == "PickedTwice") continue;  // standard input is named once
    RunResult from_stdin;
    {
      FifoWriter writer(fifo, clip);
      from_stdin = run(with(c, "-"), {.stdin_from = fifo, .timeout_seconds = 10});
    }
    EXPECT_EQ(from_stdin.status, 0) << from_stdin.err;
    EXPECT_TRUE(from_stdin.out == expected.out);
  }
  // --info too reads a FIFO named twice once.
  RunResult info;
  {
    FifoWriter writer(fifo, clip);
    info = run({"--info", fifo, fifo}, {.timeout_seconds = 10});
  }
  EXPECT_EQ(info.status, 0) << info.err;
  std::string as_file = info.out;
  for (std::size_t at; (at = as_file.find(fifo)) != std::string::npos;)
    as_file.replace(at, fifo.size(), file);
  EXPECT_EQ(as_file, run({"--info", file, file}).out);
}

// An input with no byte at all is named as empty, a FIFO as a file.
TEST_F(Inputs, AnEmptyInputIsNamed) {
  const std::string empty = dir_.write("empty.gif", "");
  const RunResult file = run({a_, empty});
  EXPECT_EQ(file.status, 1);
  EXPECT_EQ(file.err, empty + " is empty (0 bytes); leave it out\n");
  const RunResult info = run({"--info", empty});
  EXPECT_EQ(info.status, 1);
  EXPECT_NE(info.out.find("  damage: " + empty + " is empty (0 bytes); leave it out\n"),
            std::string::npos)
      << info.out;
  const std::string fifo = dir_.path() + "/empty.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  RunResult from_fifo;
  {
    FifoWriter writer(fifo, "");
    from_fifo = run({"--bounce", a_, fifo}, {.timeout_seconds = 10});
  }
  EXPECT_EQ(from_fifo.status, 1);
  EXPECT_EQ(from_fifo.err, fifo + " is empty (0 bytes); leave it out\n");
}

// --- Warnings of a bounce -------------------------------------------------

// The way back says nothing again about the frames it copies again: with
// frames that cover the screen, a bounce warns as the frames forward do.
TEST_F(Inputs, ABounceWarnsOnceOfEachInput) {
  using fixture::graphic_control;
  using fixture::image;
  const auto greys = fixture::palette({{0, 0, 0}, {90, 90, 90}, {180, 180, 180}}, 1);
  const std::string wide = dir_.write(
      "wide.gif", fixture::animation(8, 6, greys,
                                     {{graphic_control(0x04, 7, 0), image(0, 0, 8, 6, 1)},
                                      {graphic_control(0x04, 7, 0), image(0, 0, 10, 6, 2)},
                                      {graphic_control(0x04, 9, 0), image(0, 0, 8, 6, 3)},
                                      {graphic_control(0x04, 7, 0), image(0, 0, 8, 7, 4)}}));
  for (const Args& args : {Args{"-a", "--speed=0.3", wide}, Args{"--speed=0.3", wide + "#3-0"}}) {
    const RunResult forward = run(args);
    ASSERT_EQ(forward.status, 0) << forward.err;
    ASSERT_NE(forward.err, "");
    Args bouncing = args;
    bouncing.insert(bouncing.begin(), "--bounce");
    const RunResult bounced = run(bouncing);
    ASSERT_EQ(bounced.status, 0) << bounced.err;
    EXPECT_EQ(bounced.err, forward.err);
  }
}

}  // namespace
