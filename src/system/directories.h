// What argument expansion needs from the system: the names in a directory,
// the name of the file system that holds it, and response files as text.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zoetrix {

// The names of the entries of the directory `dir` (as typed, ending in a
// separator; empty for the current directory) that fit `pattern` ('*' and
// '?' as this system matches them), hidden entries left out, in no
// particular order. Nothing when the directory cannot be read.
std::vector<std::string> find_entries(const std::string& dir, const std::string& pattern);

// The name of the file system that holds the directory `dir` ("FAT" and
// "CDFS" store names in capitals only), or nothing if it cannot be told.
std::optional<std::string> file_system_name(const std::string& dir);

// The text of a response file's bytes, in UTF-8: as they are on POSIX
// systems; on Windows also from UTF-16 (by its byte-order mark) or the ANSI
// code page, which programs before UTF-8 wrote.
std::string decode_text_file(std::string bytes);

}  // namespace zoetrix
