#include "system/output.h"

#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>
#include <cerrno>
#include <mutex>
#include <thread>

namespace zoetrix {
namespace {

// As many links as the system itself follows before it gives up.
constexpr int kMostLinks = 40;

// The value with which a watch wakes its own thread to end it.
constexpr int kWakeUp = 0x7a6f65;

std::string directory_part(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Where `path` leads when the symbolic links of its last part are followed;
// a link that leads nowhere leads to the name it holds, which `>` would
// create.
std::string follow_links(std::string path) {
  for (int i = 0; i < kMostLinks; ++i) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string link(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
    if (n <= 0) return path;
    link.resize(static_cast<std::size_t>(n));
    path = link[0] == '/' ? link : directory_part(path) + link;
  }
  return path;
}

}  // namespace

OutputPath look_at_output(const std::string& path) {
  OutputPath out;
  out.target = follow_links(path);
  struct stat st {};
  if (::stat(out.target.c_str(), &st) != 0) return out;
  out.identity =
      FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  out.kind = S_ISREG(st.st_mode)   ? OutputPath::Kind::Regular
             : S_ISDIR(st.st_mode) ? OutputPath::Kind::Directory
                                   : OutputPath::Kind::Device;
  out.writable = ::faccessat(AT_FDCWD, out.target.c_str(), W_OK, AT_EACCESS) == 0;
  out.links = static_cast<std::uint64_t>(st.st_nlink);
  return out;
}

int create_unique_file(std::string& path, int& error) {
  const int fd = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) error = errno;
  return fd;
}

void give_permissions_of(int fd, const std::string& model) {
  struct stat st {};
  mode_t mode;
  if (::stat(model.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
    // Before the mode, since a change of owner clears the set-user-ID and
    // set-group-ID bits. A user who may not give the file away keeps at
    // least its group where it is one of the user's own.
    if (::fchown(fd, st.st_uid, st.st_gid) != 0 &&
        ::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
      // The file stays the user's own, with the user's group.
    }
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  ::fchmod(fd, mode);
}

int open_for_writing(const std::string& path, int& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) error = errno;
  return fd;
}

bool flush_to_disk(int fd, int& error) {
  if (::fsync(fd) == 0) return true;
  error = errno;
  return false;
}

bool replace_file(const std::string& from, const std::string& to, int& error) {
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  error = errno;
  return false;
}

void remove_file(const std::string& path) {
  ::unlink(path.c_str());
}

std::size_t longest_name(const std::string& dir) {
  const long limit = ::pathconf(dir.empty() ? "." : dir.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<std::size_t>(limit) : 255;
}

// The interrupting signals are blocked in the program's threads and waited
// for by a thread of this watch's own, which removes the file and then ends
// the program by the same signal, so the shell sees 128 + its number. No
// handler runs inside the program's own code, and nothing is global.
struct RemovalOnInterrupt::Watch {
  sigset_t signals{};
  sigset_t before{};
  std::mutex lock;
  std::string path;
  bool stopping = false;
  std::thread thread;

  void wait() {
    for (;;) {
      siginfo_t info{};
      const int signal = ::sigwaitinfo(&signals, &info);
      if (signal < 0) continue;
      std::lock_guard<std::mutex> guard(lock);
      // The watch's own wake-up is queued to this thread alone, with a value.
      if (stopping && info.si_code == SI_QUEUE && info.si_value.sival_int == kWakeUp) return;
      if (!path.empty()) ::unlink(path.c_str());
      ::signal(signal, SIG_DFL);
      sigset_t just{};
      sigemptyset(&just);
      sigaddset(&just, signal);
      ::pthread_sigmask(SIG_UNBLOCK, &just, nullptr);
      ::raise(signal);
    }
  }
};

RemovalOnInterrupt::RemovalOnInterrupt(const std::string& path, int) : watch_(new Watch) {
  Watch& w = *watch_;
  w.path = path;
  sigemptyset(&w.signals);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP})
    sigaddset(&w.signals, signal);
  ::pthread_sigmask(SIG_BLOCK, &w.signals, &w.before);
  w.thread = std::thread([&w] { w.wait(); });
}

void RemovalOnInterrupt::keep() {}

RemovalOnInterrupt::~RemovalOnInterrupt() {
  Watch& w = *watch_;
  {
    std::lock_guard<std::mutex> guard(w.lock);
    w.stopping = true;
    w.path.clear();
  }
  sigval wake{};
  wake.sival_int = kWakeUp;
  ::pthread_sigqueue(w.thread.native_handle(), SIGHUP, wake);
  w.thread.join();
  // A signal that came while the watch ended is delivered now, as usual.
  ::pthread_sigmask(SIG_SETMASK, &w.before, nullptr);
}

}  // namespace zoetrix
