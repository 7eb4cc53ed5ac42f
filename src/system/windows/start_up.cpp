// The command line comes from the system as typed, so that a quoted pattern
// is told from one to expand.
#include "system/start_up.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <string_view>

namespace zoetrix {

StartUp start_up(int, char**) {
  // GIF bytes pass standard input and output unchanged; standard error is
  // text, each line ending in CR LF.
  _setmode(0, _O_BINARY);
  _setmode(1, _O_BINARY);
  _setmode(2, _O_TEXT);
  StartUp start;
  const std::wstring_view line(GetCommandLineW());
  start.words = split_command_line(std::u16string(line.begin(), line.end()));
  // Windows programs answer /? with their help.
  for (auto& word : start.words) {
    if (word.text == "/?" && !word.quoted) word.text = "--help";
  }
  // A console is where GIF data must not go; a file, a pipe or NUL is not one.
  DWORD console_mode = 0;
  start.output_is_terminal = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &console_mode) != 0;
  start.output_identity = identity_of_descriptor(1);
  return start;
}

}  // namespace zoetrix
