// Fatal stops and exit statuses.
//
// A condition the program cannot go on from ends the whole run. Inside the
// library that is a thrown `Stop`; the program's `main` catches it, writes its
// message to standard error, flushes what was already written to standard
// output (it stays written) and exits with the stop's status. Tests catch it
// the same way and look at the message and status.
#pragma once

#include <string>
#include <utility>

namespace zoetrix {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;      // a merge, the command line or the output failed
inline constexpr int kExitExpansion = 255;  // argument expansion failed

struct Stop {
  std::string message;  // written to standard error as it is; may be empty
  int status = kExitFailure;
};

// Ends the run with status 1 after writing `message`.
[[noreturn]] inline void stop_run(std::string message) {
  throw Stop{std::move(message), kExitFailure};
}

}  // namespace zoetrix
