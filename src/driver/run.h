// The run driver: argument expansion, option parsing and echo, the per-file
// loop, the trailer and the usage text.
#pragma once

#include <cstdint>
#include <string_view>

#include "io/writer.h"
#include "platform/platform.h"

namespace zoetrix {

// Runs the whole program on `argv` (argv[0] is the program's name), writing
// GIF data to `out` and messages to `err`; returns the exit status. When
// `out_is_terminal` is set, a run that would merge files is refused.
int run_program(int argc, char** argv, Platform& platform, Writer& out, Writer& err,
                bool out_is_terminal = false);

// Reads `arg` against a scanf-style `pattern` whose conversions are %u or %d:
// literal characters must match; a conversion skips white space and reads an
// optionally signed decimal number, kept modulo 2^32 as a signed 32-bit
// value. Returns how many conversions succeeded (at most 3 are stored).
int scan_option(std::string_view arg, std::string_view pattern, std::int32_t values[3]);

}  // namespace zoetrix
