/*
 * Reads a file's device and inode number, by name through stat or from an open descriptor through
 * fstat, and tells whether a named file that is not a directory can be read with the process's
 * effective user and group ids.
 */
#include "io/file_checks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zoetrix {
namespace {

FileIdentity identity_of(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace

FileCheck check_file(const std::string& name) {
  struct stat st {};
  FileCheck check;
  if (::stat(name.c_str(), &st) != 0) return check;
  check.identity = identity_of(st);
  // A directory counts as unreadable even where access would allow it; AT_EACCESS tests the
  // effective ids rather than the real ones.
  check.readable =
      !S_ISDIR(st.st_mode) && ::faccessat(AT_FDCWD, name.c_str(), R_OK, AT_EACCESS) == 0;
  return check;
}

std::optional<FileIdentity> identity_of_descriptor(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return identity_of(st);
}

}  // namespace zoetrix
