// Fatal stops and exit statuses.
//
// A condition the program cannot go on from ends the whole run. Inside the
// core that is a thrown `Stop` carrying its message; whoever runs the core
// (the command line, the library interface, a test) catches it. What was
// already written stays written.
#pragma once

#include <utility>

#include "base/message.h"

namespace zoetrix {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;      // a merge, the command line or the output failed
inline constexpr int kExitExpansion = 255;  // argument expansion failed

struct Stop {
  Message message;
  int status() const { return exit_status(message.kind); }
};

// Ends the run with `message`.
[[noreturn]] inline void stop_run(Message message) {
  throw Stop{std::move(message)};
}

// Ends the run with a message of `kind` about `subject`.
[[noreturn]] inline void stop_run(MessageKind kind, std::string subject = {}) {
  Message message;
  message.kind = kind;
  message.subject = std::move(subject);
  throw Stop{std::move(message)};
}

}  // namespace zoetrix
