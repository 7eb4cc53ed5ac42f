// A library for LD_PRELOAD in tests: read() on one named file fails with
// EIO from a chosen offset on, as a disk with a bad sector does, and the
// bytes read from that file are counted.
//
//   ZOETRIX_READ_FILE     the file's absolute path, without symbolic links
//   ZOETRIX_READ_FAIL_AT  the offset where reading fails (unset: never)
//   ZOETRIX_READ_COUNT    a file that gets, at exit, the number of bytes read
//                         from the file
//
// A read that would cross the offset comes back short, ending there; the
// next one fails.

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using ReadFunction = ssize_t (*)(int, void*, size_t);

unsigned long long bytes_read = 0;

bool is_the_file(int fd) {
  const char* wanted = std::getenv("ZOETRIX_READ_FILE");
  if (wanted == nullptr) return false;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[PATH_MAX];
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n < 0) return false;
  path[n] = '\0';
  return std::strcmp(path, wanted) == 0;
}

ssize_t read_through(int fd, void* buf, size_t n) {
  static const auto next = reinterpret_cast<ReadFunction>(dlsym(RTLD_NEXT, "read"));
  if (!is_the_file(fd)) return next(fd, buf, n);
  if (const char* at = std::getenv("ZOETRIX_READ_FAIL_AT")) {
    const off_t fail_at = static_cast<off_t>(std::strtoll(at, nullptr, 10));
    const off_t position = lseek(fd, 0, SEEK_CUR);
    if (position >= fail_at) {
      errno = EIO;
      return -1;
    }
    if (position + static_cast<off_t>(n) > fail_at) n = static_cast<size_t>(fail_at - position);
  }
  const ssize_t got = next(fd, buf, n);
  if (got > 0) bytes_read += static_cast<unsigned long long>(got);
  return got;
}

__attribute__((destructor)) void write_count() {
  const char* log = std::getenv("ZOETRIX_READ_COUNT");
  if (log == nullptr) return;
  if (FILE* f = std::fopen(log, "w")) {
    std::fprintf(f, "%llu\n", bytes_read);
    std::fclose(f);
  }
}

}  // namespace

extern "C" {

ssize_t read(int fd, void* buf, size_t n) {
  return read_through(fd, buf, n);
}

ssize_t __read_chk(int fd, void* buf, size_t n, size_t) {
  return read_through(fd, buf, n);
}

}  // extern "C"
