/*
 * Answers the platform's questions on this system through the system layer, adding the natural
 * sort and the text-mode reading that layer leaves out.
 */
#include <algorithm>

#include "platform/platform.h"
#include "system/directories.h"
#include "system/files.h"

namespace zoetrix {

std::vector<std::string> SystemPlatform::find(const std::string& pattern) {
  const std::size_t name = name_start(pattern);
  // The pattern is split where its name begins, so "dir/f*.gif" searches "dir/" for "f*.gif".
  std::vector<std::string> found = find_entries(pattern.substr(0, name), pattern.substr(name));
  // Natural order, whatever order the directory keeps, so that frames
  // numbered without leading zeros come in their order.
  std::sort(found.begin(), found.end(),
            [](const std::string& a, const std::string& b) { return natural_less(a, b); });
  return found;
}

std::optional<std::string> SystemPlatform::file_system_name(const std::string& dir) {
  return zoetrix::file_system_name(dir);
}

bool SystemPlatform::read_text(const std::string& path, std::string& text, bool& read_error) {
  WholeFile file = read_whole_file(path);
  if (!file.opened) return false;
  read_error = file.read_error != 0;
  // On a read error, text is left as it was, though the call still returns true.
  if (!read_error) text = text_mode(decode_text_file(std::move(file.bytes)));
  return true;
}

std::string_view SystemPlatform::directory_of(std::string_view path) const {
  return path.substr(0, name_start(path));
}

}  // namespace zoetrix
