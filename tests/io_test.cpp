// The buffered writer: every byte reaches the sink once and in order,
// whatever mix of single bytes, short runs and long runs is written, and a
// sink that takes only part of a write is written to again.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "base/stop.h"
#include "io/writer.h"

namespace {

// A mix of writes: single bytes, short runs and runs of up to twice
// `capacity`, so that some fit in what is left of the buffer, some fill it
// and some are handed on from where they are.
struct Writes {
  std::vector<std::string> runs;  // a run of length 1 is written with put
  std::string all;
};

Writes mixed_writes(std::size_t capacity, unsigned seed) {
  std::mt19937 rng(seed);
  Writes w;
  for (int i = 0; i < 300; ++i) {
    std::size_t n = 1;
    switch (rng() % 4) {
      case 0:
        break;
      case 1:
        n = 1 + rng() % 16;
        break;
      default:
        n = 1 + rng() % (2 * capacity + 1);
    }
    std::string run(n, '\0');
    for (char& c : run)
      c = static_cast<char>(rng());
    w.all += run;
    w.runs.push_back(std::move(run));
  }
  return w;
}

void write_all(zoetrix::Writer& out, const Writes& w) {
  for (const std::string& run : w.runs) {
    if (run.size() == 1) {
      out.put(static_cast<unsigned char>(run[0]));
    } else {
      out.write(run);
    }
  }
  out.flush();
}

// A file descriptor in memory, and what was written to it.
class MemoryFd {
 public:
  MemoryFd() : fd_(::memfd_create("zoetrix-io-test", MFD_CLOEXEC)) {}
  ~MemoryFd() { ::close(fd_); }
  MemoryFd(const MemoryFd&) = delete;
  MemoryFd& operator=(const MemoryFd&) = delete;
  int fd() const { return fd_; }
  std::string contents() const {
    std::string s;
    char buf[4096];
    for (off_t at = 0;;) {
      const ssize_t n = ::pread(fd_, buf, sizeof buf, at);
      if (n <= 0) return s;
      s.append(buf, static_cast<std::size_t>(n));
      at += n;
    }
  }

 private:
  int fd_;
};

TEST(Writer, EveryByteReachesTheSinkInOrder) {
  for (std::size_t capacity : {1u, 2u, 3u, 16u, 255u, 4096u}) {
    SCOPED_TRACE(capacity);
    const Writes w = mixed_writes(capacity, static_cast<unsigned>(capacity));
    std::string sink;
    zoetrix::Writer to_string(&sink, capacity);
    write_all(to_string, w);
    EXPECT_TRUE(sink == w.all) << "in memory";

    MemoryFd file;
    ASSERT_GE(file.fd(), 0);
    zoetrix::Writer to_fd(file.fd(), true, capacity);
    write_all(to_fd, w);
    EXPECT_TRUE(file.contents() == w.all) << "through a file descriptor";
  }
}

// Runs `body` in a child process, which writes to the pipe whose read end
// this reads (with `slow`, pausing after each read); returns what was read,
// and expects the child to exit with status 0.
std::string run_in_child(const std::function<void(int)>& body, bool slow = false) {
  int fds[2];
  if (::pipe(fds) != 0) {
    ADD_FAILURE() << "pipe";
    return {};
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    body(fds[1]);
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string got;
  char buf[8192];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) {
    got.append(buf, static_cast<std::size_t>(n));
    if (slow) ::usleep(200);
  }
  ::close(fds[0]);
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return got;
}

// A file size limit makes a write stop part of the way (the signal it would
// raise is ignored); the writer writes the rest, which then fails, and says
// so.
TEST(Writer, WriteStoppedPartWayIsContinuedAndItsFailureReported) {
  constexpr rlim_t kLimit = 100000;
  const Writes w = mixed_writes(1 << 16, 99);
  ASSERT_GT(w.all.size(), kLimit);
  MemoryFd file;
  ASSERT_GE(file.fd(), 0);
  const std::string message = run_in_child([&](int report) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{kLimit, kLimit};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string said = "no stop";
    try {
      zoetrix::Writer out(file.fd(), true, 1 << 16);
      write_all(out, w);
    } catch (const zoetrix::Stop& stop) {
      said = std::string(zoetrix::kind_name(stop.message.kind)) + " " + stop.message.subject +
             ": " + stop.message.detail;
    }
    if (::write(report, said.data(), said.size()) < 0) ::_exit(1);
  });
  EXPECT_EQ(message, "cannot-write standard output: File too large");
  EXPECT_TRUE(file.contents() == w.all.substr(0, kLimit))
      << "the file does not hold the first " << kLimit << " bytes written";
}

// Writes to a pipe whose reader is slow, under a timer signal that
// interrupts them: a write the signal cuts short has written part of its
// bytes, and the writer writes the rest. The reader gets every byte in order.
TEST(Writer, InterruptedWritesAreContinued) {
  const Writes w = mixed_writes(1 << 14, 7);
  const std::string got = run_in_child(
      [&](int pipe) {
        struct sigaction on_alarm {};
        on_alarm.sa_handler = [](int) {};  // no SA_RESTART: writes return early
        ::sigaction(SIGALRM, &on_alarm, nullptr);
        const itimerval every_ms{{0, 1000}, {0, 1000}};
        ::setitimer(ITIMER_REAL, &every_ms, nullptr);
        zoetrix::Writer out(pipe, true, 1 << 14);
        write_all(out, w);
      },
      true);
  EXPECT_EQ(got.size(), w.all.size());
  EXPECT_TRUE(got == w.all) << "the bytes read differ from those written";
}

}  // namespace
