// The run driver: argument expansion, the command line read and checked as a
// whole, the per-file loop, the trailer, help and version.
#pragma once

#include <optional>
#include <vector>

#include "args/args.h"
#include "io/writer.h"
#include "platform/platform.h"
#include "system/files.h"

namespace zoetrix {

// Where the animation goes, as far as the run needs to know.
struct OutputTarget {
  bool is_terminal = false;              // a run that would merge files is refused
  std::optional<FileIdentity> identity;  // an input that is this file is left out
};

// Runs the whole program on `argv` (argv[0] is the program's name), writing
// GIF data to `out` and messages to `err`; returns the exit status.
int run_program(int argc, char** argv, Platform& platform, Writer& out, Writer& err,
                const OutputTarget& target = {});

// The same for a command line the start-up has split itself, where each
// argument carries whether it was quoted.
int run_program(std::vector<Arg> args, Platform& platform, Writer& out, Writer& err,
                const OutputTarget& target = {});

}  // namespace zoetrix
