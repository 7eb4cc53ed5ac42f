#include "support/run.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

namespace fixture {
namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Milliseconds left until `deadline`, at least 0.
int ms_until(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
}

// A file descriptor, closed when it goes.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// The child's standard output and error, and the parent's ends of them.
// Every descriptor is closed on exec; the child's copies on 1 and 2 are not.
struct Plumbing {
  Fd out_read;   // where the parent reads standard output; none for a file
  Fd out_write;  // the child's standard output; none for a file
  std::string out_path;
  bool terminal = false;  // out_write stays open in the parent, out_read never ends
  std::size_t keep = std::numeric_limits<std::size_t>::max();
  Fd err_read, err_write;
};

void make_pipe(Fd& read_end, Fd& write_end) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) fail("pipe");
  read_end = Fd(fds[0]);
  write_end = Fd(fds[1]);
}

// A pseudo-terminal in raw mode (no output translation): `parent` is its
// master side, `child` the terminal itself.
void make_terminal(Fd& parent, Fd& child) {
  parent = Fd(posix_openpt(O_RDWR | O_NOCTTY));
  if (parent.get() < 0 || grantpt(parent.get()) != 0 || unlockpt(parent.get()) != 0)
    fail("no pseudo-terminal");
  fcntl(parent.get(), F_SETFD, FD_CLOEXEC);
  char name[128];
  if (ptsname_r(parent.get(), name, sizeof name) != 0) fail("ptsname");
  child = Fd(open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (child.get() < 0) fail(std::string("cannot open ") + name);
  termios mode{};
  if (tcgetattr(child.get(), &mode) != 0) fail("tcgetattr");
  cfmakeraw(&mode);
  if (tcsetattr(child.get(), TCSANOW, &mode) != 0) fail("tcsetattr");
}

Plumbing plumb(const Stdout& to) {
  Plumbing p;
  make_pipe(p.err_read, p.err_write);
  if (std::holds_alternative<OnTerminal>(to)) {
    make_terminal(p.out_read, p.out_write);
    p.terminal = true;
  } else if (const auto* file = std::get_if<ToFile>(&to)) {
    p.out_path = file->path;
  } else {
    make_pipe(p.out_read, p.out_write);
    if (const auto* closing = std::get_if<ClosingPipe>(&to)) p.keep = closing->keep;
  }
  return p;
}

// Starts `program` in `cwd` (if not empty) with standard input from
// `stdin_from` (/dev/null if empty) and standard output and error as `p` has
// them. A child that cannot be set up exits with 126, one that cannot run the
// program with 127.
pid_t spawn(const std::string& program, const std::vector<std::string>& args,
            const RunOptions& options, const Plumbing& p) {
  const std::string& cwd = options.cwd;
  const std::string& stdin_from = options.stdin_from;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) fail("fork");
  if (pid > 0) return pid;
  // SIGPIPE as a shell leaves it: a program that ignores a closed pipe dies.
  signal(SIGPIPE, SIG_DFL);
  if (options.user && getuid() == 0 &&
      (setgroups(0, nullptr) != 0 || setgid(*options.user) != 0 || setuid(*options.user) != 0)) {
    _exit(126);
  }
  if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
  for (const std::string& variable : options.env) {
    if (putenv(const_cast<char*>(variable.c_str())) != 0) _exit(126);
  }
  const int in = open(stdin_from.empty() ? "/dev/null" : stdin_from.c_str(), O_RDONLY | O_CLOEXEC);
  const int out = p.out_write.get() >= 0
                      ? p.out_write.get()
                      : open(p.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(p.err_write.get(), 2) < 0)
    _exit(126);
  execv(program.c_str(), argv.data());
  _exit(127);
}

// Reads standard error to its end, and standard output: a pipe to its end
// or, for a closing pipe, up to `keep` bytes and then closes it; a terminal
// while standard error is open. Stops at the deadline.
void collect(Plumbing& p, Clock::time_point deadline, RunResult& r) {
  pollfd fds[2] = {{p.out_read.get(), POLLIN, 0}, {p.err_read.get(), POLLIN, 0}};
  std::string* sinks[2] = {&r.out, &r.err};
  const auto end_out = [&] {
    fds[0].fd = -1;
    if (!p.terminal) p.out_read.reset();  // the reader goes away
  };
  if (p.keep == 0) end_out();
  char buf[65536];
  while (fds[1].fd >= 0 || (fds[0].fd >= 0 && !p.terminal)) {
    const int left = ms_until(deadline);
    if (left <= 0) {
      r.timed_out = true;
      return;
    }
    if (poll(fds, 2, left) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const std::size_t room = i == 0 ? std::min(sizeof buf, p.keep - r.out.size()) : sizeof buf;
      const ssize_t n = read(fds[i].fd, buf, room);
      if (n > 0) sinks[i]->append(buf, static_cast<std::size_t>(n));
      if (i == 1 && n <= 0) fds[1].fd = -1;
      if (i == 0 && (n <= 0 || r.out.size() == p.keep)) end_out();
    }
  }
}

// Waits for the child up to the deadline, kills it there, and records how
// it ended.
void finish(pid_t pid, Clock::time_point deadline, RunResult& r) {
  int wstatus = 0;
  pid_t ended = 0;
  rusage usage{};
  auto pause = std::chrono::microseconds(50);
  while (!r.timed_out) {
    ended = wait4(pid, &wstatus, WNOHANG, &usage);
    if (ended != 0) break;
    if (Clock::now() >= deadline) {
      r.timed_out = true;
      break;
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, decltype(pause)(5000));
  }
  if (r.timed_out) {
    kill(pid, SIGKILL);
    ended = waitpid(pid, &wstatus, 0);
  }
  if (ended != pid) return;
  r.peak_memory_kib = usage.ru_maxrss;
  if (WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) r.signal = WTERMSIG(wstatus);
}

// The rest of what reached the terminal. The parent kept its own descriptor
// of the terminal open, so what the program wrote stays readable after it
// ended; a marker written now arrives after all of it, so reading up to the
// marker collects everything without waiting.
void drain_terminal(Plumbing& p, Clock::time_point deadline, RunResult& r) {
  const std::string marker = "\x02end of run\x03";
  if (write(p.out_write.get(), marker.data(), marker.size()) != static_cast<ssize_t>(marker.size()))
    fail("cannot write the end marker");
  const auto has_marker = [&] {
    return r.out.size() >= marker.size() &&
           r.out.compare(r.out.size() - marker.size(), marker.size(), marker) == 0;
  };
  char buf[4096];
  while (!has_marker()) {
    pollfd fd{p.out_read.get(), POLLIN, 0};
    const int left = ms_until(deadline);
    if (left <= 0 || poll(&fd, 1, left) <= 0) {
      r.timed_out = true;
      return;
    }
    const ssize_t n = read(p.out_read.get(), buf, sizeof buf);
    if (n > 0) r.out.append(buf, static_cast<std::size_t>(n));
  }
  r.out.resize(r.out.size() - marker.size());
}

}  // namespace

// A program run as another user must be one that user can reach, which a
// build inside a private directory (mktemp -d makes them 0700) is not: such
// a run takes a copy of the program in `place`, which anyone may enter.
std::string copy_for_anyone(const std::string& program, const TempDir& place) {
  namespace fs = std::filesystem;
  const fs::path copy = fs::path(place.path()) / fs::path(program).filename();
  fs::copy_file(program, copy);
  fs::permissions(place.path(), fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
  fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  return copy.string();
}

RunResult run(const std::string& program, const std::vector<std::string>& args,
              const RunOptions& options) {
  const auto deadline =
      Clock::now() + std::chrono::milliseconds(static_cast<long>(options.timeout_seconds * 1000));
  std::optional<TempDir> place;
  std::string path = program;
  if (options.user && getuid() == 0) path = copy_for_anyone(program, place.emplace());
  Plumbing p = plumb(options.stdout_to);
  const pid_t pid = spawn(path, args, options, p);
  p.err_write.reset();
  if (!p.terminal) p.out_write.reset();
  RunResult r;
  collect(p, deadline, r);
  finish(pid, deadline, r);
  if (p.terminal && !r.timed_out) drain_terminal(p, deadline, r);
  return r;
}

RunResult zoetrix(const std::vector<std::string>& args, const RunOptions& options) {
  RunResult r = run(ZOETRIX_BIN, args, options);
#ifdef ZOETRIX_STDERR_CRLF
  r.err = fold_crlf(r.err);
#endif
  return r;
}

std::string fold_crlf(const std::string& text) {
  std::string folded;
  folded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) folded += "[LF without CR]";
    folded.push_back(text[i]);
  }
  return folded;
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "zoetrix-test-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const {
  std::string p = path_ + "/" + name;
  std::ofstream f(p, std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return p;
}

std::vector<std::string> TempDir::names() const {
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::directory_iterator(path_))
    found.push_back(e.path().filename().string());
  std::sort(found.begin(), found.end());
  return found;
}

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace fixture
