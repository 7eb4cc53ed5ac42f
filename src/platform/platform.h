// What argument expansion needs from the system: a directory search, the
// name of a file system, text files and how paths are split. Tests stand in
// for it with tables.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zoetrix {

class Platform {
 public:
  virtual ~Platform() = default;

  // The entries matching `pattern` (a path whose last component may hold '*'
  // and '?'), as bare entry names in natural order; hidden entries are not
  // found. Empty when nothing matches.
  virtual std::vector<std::string> find(const std::string& pattern) = 0;

  // The name of the file system that holds the directory `dir` ("FAT" and
  // "CDFS" store names in capitals only), or nothing if it cannot be told.
  virtual std::optional<std::string> file_system_name(const std::string& dir) = 0;

  // Reads the file `path` in text mode (see text_mode) into `text`. False if
  // it cannot be opened; `read_error` is set when it opened but reading it
  // failed.
  virtual bool read_text(const std::string& path, std::string& text, bool& read_error) = 0;

  // The directory part of `path` as typed, up to and including its last
  // separator; empty when it has none.
  virtual std::string_view directory_of(std::string_view path) const = 0;
};

// The platform this program runs on.
class SystemPlatform final : public Platform {
 public:
  std::vector<std::string> find(const std::string& pattern) override;
  std::optional<std::string> file_system_name(const std::string& dir) override;
  bool read_text(const std::string& path, std::string& text, bool& read_error) override;
  std::string_view directory_of(std::string_view path) const override;
};

// Natural order of names, as `ls -v` sorts them: runs of digits compare as
// numbers, so f2.gif comes before f10.gif; everything else byte by byte.
bool natural_less(std::string_view a, std::string_view b);

// Text-mode reading of raw file bytes: drops a final 0x1A and every carriage
// return that stands right before a line feed.
std::string text_mode(std::string raw);

}  // namespace zoetrix
