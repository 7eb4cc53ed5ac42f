// The platform on POSIX systems: paths split at '/', names beginning with '.'
// hidden, vfat/msdos and iso9660 file systems reported as "FAT" and "CDFS".
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace zoetrix {

class PosixPlatform final : public Platform {
 public:
  bool find_first(const std::string& pattern, std::string& name) override;
  bool find_next(std::string& name) override;
  std::optional<std::string> file_system_name(const std::string& dir) override;
  bool read_text(const std::string& path, std::string& text, bool& read_error) override;
  std::string_view directory_of(std::string_view path) const override;

 private:
  std::vector<std::string> found_;
  std::size_t next_ = 0;
};

}  // namespace zoetrix
