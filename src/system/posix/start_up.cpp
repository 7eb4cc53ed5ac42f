#include "system/start_up.h"

#include <unistd.h>

#include <csignal>

namespace zoetrix {

StartUp start_up(int argc, char** argv) {
  // A reader that goes away is a write error like any other: one message and
  // status 1, not a silent death by signal.
  std::signal(SIGPIPE, SIG_IGN);
  StartUp start;
  for (int i = 0; i < argc; ++i)
    start.words.push_back({argv[i], false});
  start.output_is_terminal = ::isatty(1) == 1;
  start.output_identity = identity_of_descriptor(1);
  return start;
}

}  // namespace zoetrix
