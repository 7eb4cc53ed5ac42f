// The program's start: its command line as the system hands it over, and
// the standard streams made ready.
#pragma once

#include <optional>
#include <vector>

#include "system/files.h"
#include "system/windows_rules.h"

namespace zoetrix {

struct StartUp {
  // The program's name, then its arguments, each with whether it was quoted
  // (which only Windows can tell: there the program expands patterns).
  std::vector<CommandLineWord> words;
  bool output_is_terminal = false;              // standard output is a terminal (or console)
  std::optional<FileIdentity> output_identity;  // the file standard output goes to
};

// Sets up the standard streams (GIF data passes standard input and output
// unchanged; a reader that goes away is a write error, not a signal) and
// returns the command line.
StartUp start_up(int argc, char** argv);

}  // namespace zoetrix
