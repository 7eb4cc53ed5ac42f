/*
 * The POSIX forms of directory search, file-system naming and response-file decoding, where an
 * empty directory means the current one.
 */
#include "system/directories.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/vfs.h>

#include <cstdio>

namespace zoetrix {
namespace {

constexpr long kMsdosMagic = 0x4d44;  // vfat and msdos
constexpr long kIsofsMagic = 0x9660;  // iso9660

}  // namespace

std::vector<std::string> find_entries(const std::string& dir, const std::string& pattern) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return names;
  while (const dirent* e = ::readdir(d)) {
    // Names beginning with '.' are hidden, "." and ".." among them.
    if (e->d_name[0] == '.') continue;
    // With no flags, fnmatch lets '*' and '?' match any character, and names keep the order
    // readdir gives them.
    if (::fnmatch(pattern.c_str(), e->d_name, 0) == 0) names.emplace_back(e->d_name);
  }
  ::closedir(d);
  return names;
}

std::optional<std::string> file_system_name(const std::string& dir) {
  struct statfs fs {};
  if (::statfs(dir.empty() ? "." : dir.c_str(), &fs) != 0) return std::nullopt;
  const long type = static_cast<long>(fs.f_type);
  if (type == kMsdosMagic) return "FAT";
  if (type == kIsofsMagic) return "CDFS";
  char name[32];
  // Other file systems are named by their type in hexadecimal, never as "FAT" or "CDFS".
  std::snprintf(name, sizeof name, "0x%lx", type);
  return std::string(name);
}

std::string decode_text_file(std::string bytes) {
  return bytes;
}

}  // namespace zoetrix
