// Rules that Windows programs follow, as plain functions of text: how a
// command line splits into arguments, which long names a pattern matches,
// and how a text file in UTF-16 reads. The Windows system layer uses them;
// they need nothing from the system, so they are built and tested
// everywhere.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zoetrix {

struct CommandLineWord {
  std::string text;     // UTF-8
  bool quoted = false;  // a '"' opened or closed a quoted part of it
};

// Splits a command line as Microsoft's C runtime does: the program's name up
// to the first blank (or between the quotes it starts with), then words
// separated by blanks outside quotes; '"' opens and closes a quoted part
// (inside one, "" is a '"'); 2n backslashes before a '"' are n backslashes
// and the quote counts, 2n + 1 are n backslashes and a plain '"';
// backslashes elsewhere are themselves.
std::vector<CommandLineWord> split_command_line(std::u16string_view line);

// Whether the long name `name` fits `pattern` as Windows matches long names:
// '*' is any run of characters, '?' one character or none before a '.' or
// the end, and a '.' followed only by wildcards also matches the end of the
// name ("*.*" matches README). Letter case must already be folded. Windows'
// directory search also matches the short 8.3 names it makes up, which
// finds frame.gif2 for *.gif; this tells the matches a user meant.
bool long_name_matches(std::u16string_view pattern, std::u16string_view name);

// The text of a file that begins with a UTF-16 byte-order mark (little- or
// big-endian), as UTF-8 without the mark; nothing for any other file.
std::optional<std::string> text_of_utf16_file(std::string_view bytes);

}  // namespace zoetrix
