#include <unistd.h>

#include <csignal>

#include "driver/run.h"
#include "io/file_checks.h"
#include "io/writer.h"
#include "platform/posix_platform.h"

int main(int argc, char** argv) {
  // A reader that goes away is a write error like any other: one message and
  // status 1, not a silent death by signal.
  std::signal(SIGPIPE, SIG_IGN);
  zoetrix::Writer out(1);
  zoetrix::Writer err(2, /*report_errors=*/false, 1 << 12);
  zoetrix::PosixPlatform platform;
  const zoetrix::OutputTarget target{::isatty(1) == 1, zoetrix::identity_of_descriptor(1)};
  return zoetrix::run_program(argc, argv, platform, out, err, target);
}
