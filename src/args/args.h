// Argument expansion: wildcard patterns and @response files, for command
// lines that reach the program unexpanded (a quoted pattern, a frame list
// kept in a file).
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace zoetrix {

struct Arg {
  std::string text;
  bool quoted = false;          // quoted on the command line: never expanded
  bool response_line = false;   // read from a response file
  bool wildcard_match = false;  // a name found for a wildcard pattern
};

// Replaces every unquoted argument holding '?' or '*' (not a response-file
// line) by the names it matches, in the order the search yields them; one
// that matches nothing stays as it is. args[0] is never expanded.
void expand_wildcards(std::vector<Arg>& args, Platform& platform);

// Replaces every argument @name (not quoted, not a wildcard match) by the
// lines of the file name, one argument per line; if the file cannot be
// opened the argument stays as it is.
void expand_response_files(std::vector<Arg>& args, Platform& platform);

}  // namespace zoetrix
