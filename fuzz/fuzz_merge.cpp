// libFuzzer target: merges one or two inputs in memory with settings taken
// from the fuzz data (see fixtures/merge_check.h for its layout) and aborts
// when the run breaks any of the checks there: a crash or sanitizer report is
// not the only failure.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fixtures/merge_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string failure = zoetrix::check::check_fuzz_case(data, size);
  if (!failure.empty()) {
    std::fprintf(stderr, "merge check failed: %s\n", failure.c_str());
    std::abort();
  }
  return 0;
}
