/*
 * The POSIX form of the file layer: thin wrappers around stat, open, read, write and close that
 * leave errno as the system call set it. It adds a whole-file reader and a cap on how many
 * descriptors a run keeps.
 */
#include "system/files.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zoetrix {
namespace {

// Device and inode number together tell files apart, so two paths to one hard-linked file give
// equal identities.
FileIdentity identity_of(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace

bool file_exists(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0;
}

std::optional<FileIdentity> identity_of_descriptor(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return identity_of(st);
}

DescriptorFacts describe_descriptor(int fd) {
  struct stat st {};
  DescriptorFacts facts;
  // When fstat fails, every fact stays at its default: no identity, neither directory nor regular,
  // size 0.
  if (::fstat(fd, &st) != 0) return facts;
  facts.identity = identity_of(st);
  facts.directory = S_ISDIR(st.st_mode);
  facts.regular = S_ISREG(st.st_mode);
  if (facts.regular) facts.size = static_cast<std::uint64_t>(st.st_size);
  return facts;
}

bool seek_descriptor(int fd, std::uint64_t offset) {
  return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

std::size_t descriptors_to_keep() {
  constexpr std::size_t kMost = 256;
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kMost;
  // A quarter of the soft limit, at most 256: a limit of 1024 gives 256, and one of 400 gives 100.
  return std::min<std::size_t>(kMost, static_cast<std::size_t>(limit.rlim_cur / 4));
}

int open_for_reading(const std::string& name) {
  return ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
}

bool close_descriptor(int fd) {
  return ::close(fd) == 0;
}

std::ptrdiff_t read_some(int fd, void* buf, std::size_t n) {
  return ::read(fd, buf, n);
}

std::ptrdiff_t write_some(int fd, const void* data, std::size_t n) {
  return ::write(fd, data, n);
}

std::ptrdiff_t write_some_two(int fd, const void* first, std::size_t first_size, const void* second,
                              std::size_t second_size) {
  iovec parts[2] = {{const_cast<void*>(first), first_size},
                    {const_cast<void*>(second), second_size}};
  // With second_size 0, only the first buffer is passed, so writev acts as a single write.
  return ::writev(fd, parts, second_size > 0 ? 2 : 1);
}

WholeFile read_whole_file(const std::string& path) {
  WholeFile file;
  const int fd = open_for_reading(path);
  if (fd < 0) return file;
  file.opened = true;
  char buf[1 << 14];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    // A read interrupted by a signal is retried. On any other failure, the bytes read so far stay
    // in bytes.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) file.read_error = errno;
    if (n <= 0) break;
    file.bytes.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return file;
}

std::string error_words(int error) {
  return std::strerror(error);
}

const char* path_separators() {
  return "/";
}

}  // namespace zoetrix
