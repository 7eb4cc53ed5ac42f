/*
 * Searches directories, names file systems and reads text files on POSIX. find_first fills found_
 * with every matching name, sorted, and hands out the first. find_next then hands out the rest,
 * one per call, so a new find_first drops whatever the search before it left.
 */
#include "platform/posix_platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace zoetrix {
namespace {

constexpr long kMsdosMagic = 0x4d44;  // vfat and msdos
constexpr long kIsofsMagic = 0x9660;  // iso9660

}  // namespace

std::string_view PosixPlatform::directory_of(std::string_view path) const {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

// Clearing found_ and next_ first means a search whose directory cannot be opened leaves find_next
// nothing to hand out. A pattern without '/' is searched in the current directory.
bool PosixPlatform::find_first(const std::string& pattern, std::string& name) {
  found_.clear();
  next_ = 0;
  const std::string_view prefix = directory_of(pattern);
  const std::string dir = prefix.empty() ? std::string(".") : std::string(prefix);
  const std::string leaf = pattern.substr(prefix.size());
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return false;
  while (const dirent* e = ::readdir(d)) {
    // Names beginning with '.' are hidden, "." and ".." among them.
    if (e->d_name[0] == '.') continue;
    if (::fnmatch(leaf.c_str(), e->d_name, 0) == 0) found_.emplace_back(e->d_name);
  }
  ::closedir(d);
  // Natural order, so that frames numbered without leading zeros come in
  // their order.
  std::sort(found_.begin(), found_.end(),
            [](const std::string& a, const std::string& b) { return natural_less(a, b); });
  return find_next(name);
}

bool PosixPlatform::find_next(std::string& name) {
  if (next_ >= found_.size()) return false;
  name = found_[next_++];
  return true;
}

std::optional<std::string> PosixPlatform::file_system_name(const std::string& dir) {
  struct statfs fs {};
  if (::statfs(dir.c_str(), &fs) != 0) return std::nullopt;
  const long type = static_cast<long>(fs.f_type);
  if (type == kMsdosMagic) return "FAT";
  if (type == kIsofsMagic) return "CDFS";
  char name[32];
  // Any other file system is named by its type in hexadecimal, so a type of 255 reads "0xff".
  std::snprintf(name, sizeof name, "0x%lx", type);
  return std::string(name);
}

bool PosixPlatform::read_text(const std::string& path, std::string& text, bool& read_error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string raw;
  char buf[1 << 14];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    // A read cut short by a signal is tried again. Any other failure keeps the bytes read so far
    // and still returns true.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) read_error = true;
    if (n <= 0) break;
    raw.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  text = text_mode(std::move(raw));
  return true;
}

}  // namespace zoetrix
