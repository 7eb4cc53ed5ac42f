// Argument expansion: wildcard patterns and @response files, for command
// lines that reach the program unexpanded (a quoted pattern, a frame list
// kept in a file).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zoetrix {

struct Arg {
  std::string text;
  bool quoted = false;          // quoted on the command line: never expanded
  bool response_line = false;   // read from a response file
  bool wildcard_match = false;  // a name found for a wildcard pattern
};

// What the expansion needs from the system, so that tests can stand in for it.
class Platform {
 public:
  virtual ~Platform() = default;
  // A directory search: the first entry matching `pattern` (a path whose last
  // component may hold '*' and '?'), then the next ones, each as a bare entry
  // name. Hidden entries are not found. False when nothing (more) matches.
  virtual bool find_first(const std::string& pattern, std::string& name) = 0;
  virtual bool find_next(std::string& name) = 0;
  // The name of the file system that holds the directory `dir` ("FAT" and
  // "CDFS" store names in capitals only), or nothing if it cannot be told.
  virtual std::optional<std::string> file_system_name(const std::string& dir) = 0;
  // Reads the file `path` in text mode (a carriage return before a line feed
  // dropped, a final 0x1A dropped) into `text`. False if it cannot be
  // opened; `read_error` is set when it opened but reading it failed.
  virtual bool read_text(const std::string& path, std::string& text, bool& read_error) = 0;
};

// This system's directory search, file-system names and text files.
class SystemPlatform final : public Platform {
 public:
  bool find_first(const std::string& pattern, std::string& name) override;
  bool find_next(std::string& name) override;
  std::optional<std::string> file_system_name(const std::string& dir) override;
  bool read_text(const std::string& path, std::string& text, bool& read_error) override;

 private:
  std::vector<std::string> found_;
  std::size_t next_ = 0;
};

// Text-mode reading of raw file bytes: drops a final 0x1A and every carriage
// return that stands right before a line feed.
std::string text_mode(std::string raw);

// Replaces every unquoted argument holding '?' or '*' (not a response-file
// line) by the names it matches, in the order the search yields them; one
// that matches nothing stays as it is. argv[0] is never expanded.
void _wildcard(std::vector<Arg>& argv, Platform& platform);

// Replaces every argument @name (not quoted, not a wildcard match) by the
// lines of the file name, one argument per line; if the file cannot be
// opened the argument stays as it is.
void _response(std::vector<Arg>& argv, Platform& platform);

}  // namespace zoetrix
