// The program's start on Windows: the command line comes from the system as
// typed, so that a quoted pattern is told from one to expand, and the
// standard streams are set up as the program needs them.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <string_view>
#include <vector>

#include "driver/run.h"
#include "io/file_checks.h"
#include "io/writer.h"
#include "platform/windows_platform.h"
#include "platform/windows_rules.h"

int main() {
  // GIF bytes pass standard input and output unchanged; standard error is
  // text, each line ending in CR LF.
  _setmode(0, _O_BINARY);
  _setmode(1, _O_BINARY);
  _setmode(2, _O_TEXT);
  const std::wstring_view line(GetCommandLineW());
  std::vector<zoetrix::Arg> args;
  for (auto& word : zoetrix::split_command_line(std::u16string(line.begin(), line.end())))
    args.push_back(zoetrix::Arg{std::move(word.text), word.quoted});
  zoetrix::Writer out(1);
  zoetrix::Writer err(2, /*report_errors=*/false, 1 << 12);
  zoetrix::WindowsPlatform platform;
  // A console is where GIF data must not go; a file, a pipe or NUL is not one.
  DWORD console_mode = 0;
  const bool console = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &console_mode) != 0;
  const zoetrix::OutputTarget target{console, zoetrix::identity_of_descriptor(1)};
  return zoetrix::run_program(std::move(args), platform, out, err, target);
}
