// -o FILE on this system: what FILE is decides how it is written, nothing
// the user had is lost, and no temporary file is left behind, also when the
// run is interrupted.

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "fixtures/gif_fixture.h"
#include "support/cli.h"
#include "support/messages.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using fixture::Bytes;
using fixture::line_of;
using Kind = zoetrix::MessageKind;

// A user with no rights of its own, for the cases where permissions decide
// (root may write anything).
constexpr unsigned kNobody = 65534;

class OutputFile : public fixture::TwoFiles {
 protected:
  void SetUp() override {
    TwoFiles::SetUp();
    both_ = fixture::zoetrix({a_, a_}).out;
    ASSERT_FALSE(both_.empty());
  }
  fixture::RunResult run(std::vector<std::string> args, const fixture::RunOptions& o = {}) {
    args.insert(args.begin(), "-q");
    return fixture::zoetrix(args, o);
  }
  Bytes both_;  // a.gif merged twice
};

TEST_F(OutputFile, FifoIsWrittenAsItIs) {
  const std::string fifo = dir_.path() + "/pipe.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  Bytes got;
  std::thread reader([&] { got = fixture::read_file(fifo); });
  const auto r = run({a_, a_, "-o", fifo});
  reader.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(got == both_);
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(dir_.names(), (std::vector<std::string>{"a.gif", "b.gif", "pipe.fifo"}));
}

TEST_F(OutputFile, DeviceIsWrittenAsItIs) {
  if (!fs::is_character_file("/dev/null")) GTEST_SKIP() << "/dev/null is no device here";
  const auto r = run({a_, a_, "-o", "/dev/null"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  const auto full = run({a_, a_, "-o", "/dev/full"});
  EXPECT_EQ(full.status, 1);
  zoetrix::Message no_space(Kind::CannotWrite, "/dev/full");
  no_space.detail = "No space left on device";
  EXPECT_EQ(full.err, zoetrix::wording(no_space));
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

TEST_F(OutputFile, DirectoryIsRefused) {
  const auto r = run({a_, "-o", dir_.path()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, line_of(Kind::OutputIsDirectory, dir_.path()) + "\n");
}

// A link is followed: what it leads to gets the animation, the link stays,
// and an input it leads to is read before it is replaced.
TEST_F(OutputFile, SymbolicLinkLeadsToItsTarget) {
  fs::create_symlink("a.gif", dir_.path() + "/latest.gif");
  const Bytes a_alone = fixture::read_file(a_);
  const auto r = run({a_, a_, "-o", dir_.path() + "/latest.gif"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(fs::is_symlink(dir_.path() + "/latest.gif"));
  EXPECT_TRUE(fixture::read_file(a_) == both_);
  EXPECT_NE(a_alone, both_);
}

// A hard link keeps what it had: the file is replaced, not written into.
TEST_F(OutputFile, HardLinkKeepsItsBytes) {
  const std::string out = dir_.write("out.gif", "old bytes");
  fs::create_hard_link(out, dir_.path() + "/other.gif");
  const auto r = run({a_, a_, "-o", out});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fixture::read_file(out) == both_);
  EXPECT_EQ(fixture::read_file(dir_.path() + "/other.gif"), "old bytes");
}

// A name as long as the directory allows: the temporary file's name is
// made to fit too.
TEST_F(OutputFile, LongestNameFits) {
  std::string name;
  while (name.size() + 3 + 4 <= 255)
    name += "\xE5\x8A\xA8";  // three bytes in UTF-8
  name += ".gif";
  ASSERT_GT(name.size(), 240u);
  const std::string out = dir_.path() + "/" + name;
  const auto r = run({a_, a_, "-o", out});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fixture::read_file(out) == both_);
  EXPECT_EQ(dir_.names(), (std::vector<std::string>{"a.gif", "b.gif", name}));
}

// Where permissions decide, as a user without rights of its own: a file the
// user may not write is not replaced; in a directory that cannot hold a
// temporary file, a writable file is written in place, with a warning,
// unless it is also an input.
TEST_F(OutputFile, PermissionsAreKept) {
  const std::string open = dir_.path() + "/open";
  const std::string shut = dir_.path() + "/shut";
  fs::create_directory(open);
  fs::create_directory(shut);
  const std::string a = open + "/a.gif";
  const std::string b = open + "/b.gif";
  fs::copy_file(a_, a);
  fs::copy_file(b_, b);
  const std::string read_only = open + "/read-only.gif";
  const std::string in_shut = shut + "/anim.gif";
  const std::string input_in_shut = shut + "/a.gif";
  dir_.write("open/read-only.gif", "keep me");
  dir_.write("shut/anim.gif", "old");
  fs::copy_file(a_, input_in_shut);
  for (const std::string& path : {a, b, in_shut, input_in_shut})
    ::chmod(path.c_str(), 0666);
  ::chmod(read_only.c_str(), 0444);
  ::chmod(open.c_str(), 0777);
  ::chmod(shut.c_str(), 0555);
  ::chmod(dir_.path().c_str(), 0755);
  fixture::RunOptions as_nobody;
  as_nobody.user = kNobody;

  const auto refused = run({a, a, "-o", read_only}, as_nobody);
  EXPECT_EQ(refused.status, 1);
  zoetrix::Message not_writable(Kind::OutputNotWritable, read_only);
  not_writable.detail = "Permission denied";
  EXPECT_EQ(refused.err, zoetrix::wording(not_writable));
  EXPECT_EQ(fixture::read_file(read_only), "keep me");

  const auto in_place = run({a, a, "-o", in_shut}, as_nobody);
  EXPECT_EQ(in_place.status, 0) << in_place.err;
  zoetrix::Message warning(Kind::WrittenInPlace, in_shut);
  warning.detail = "Permission denied";
  EXPECT_EQ(in_place.err, zoetrix::wording(warning));
  EXPECT_TRUE(fixture::read_file(in_shut) == both_);

  const Bytes input = fixture::read_file(input_in_shut);
  const auto own_input = run({input_in_shut, a, "-o", input_in_shut}, as_nobody);
  EXPECT_EQ(own_input.status, 1);
  zoetrix::Message would_destroy(Kind::OutputInPlaceIsInput, input_in_shut);
  would_destroy.detail = "Permission denied";
  EXPECT_EQ(own_input.err, zoetrix::wording(would_destroy));
  EXPECT_EQ(fixture::read_file(input_in_shut), input);
  ::chmod(shut.c_str(), 0755);
}

// A run interrupted while it waits for input removes its temporary file and
// ends by the signal, as the shell expects.
TEST_F(OutputFile, InterruptedRunLeavesNoTemporaryFile) {
  const std::string out = dir_.path() + "/anim.gif";
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    int feed[2];
    ASSERT_EQ(::pipe(feed), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, feed[0], 0);
    posix_spawn_file_actions_addclose(&actions, feed[1]);
    const std::string program = ZOETRIX_BIN;
    std::vector<char*> argv = {const_cast<char*>(program.c_str()),
                               const_cast<char*>("-q"),
                               const_cast<char*>("-a"),
                               const_cast<char*>("-"),
                               const_cast<char*>("-o"),
                               const_cast<char*>(out.c_str()),
                               nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(feed[0]);
    // Half of an input, so that the run is under way, then nothing more.
    const Bytes half = both_.substr(0, both_.size() / 2);
    ASSERT_EQ(::write(feed[1], half.data(), half.size()), static_cast<ssize_t>(half.size()));
    bool temporary_seen = false;
    for (int i = 0; i < 200 && !temporary_seen; ++i) {
      temporary_seen = dir_.names().size() > 2;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(temporary_seen);
    ::kill(pid, signal);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::close(feed[1]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_EQ(dir_.names(), (std::vector<std::string>{"a.gif", "b.gif"}));
  }
}

}  // namespace
