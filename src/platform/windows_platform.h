// The platform on Windows: paths split at '\\', '/' and ':', entries marked
// hidden or system left out of searches, each drive's file system named by
// the volume, response files in UTF-8, UTF-16 or the ANSI code page.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace zoetrix {

class WindowsPlatform final : public Platform {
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
