// libFuzzer target: merges one or two inputs in memory with settings taken
// from the fuzz data (see fixtures/merge_check.h for its layout) and aborts
// when the run breaks any of the checks there: a crash or sanitizer report is
// not the only failure. It also inspects each input as --info does and
// merges a selection of the first input's frames (fixtures/edit_check.h),
// with their checks; and it optimises the merge and unoptimises each input,
// which must show what they showed (support/engine_check.h).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fixtures/edit_check.h"
#include "fixtures/merge_check.h"
#include "support/engine_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string failure = zoetrix::check::check_fuzz_case(data, size);
  if (!failure.empty()) {
    std::fprintf(stderr, "merge check failed: %s\n", failure.c_str());
    std::abort();
  }
  const std::string edit_failure = zoetrix::check::check_edit_case(data, size);
  if (!edit_failure.empty()) {
    std::fprintf(stderr, "selection or inspection check failed: %s\n", edit_failure.c_str());
    std::abort();
  }
  const std::string engine_failure = zoetrix::check::check_engine_case(data, size);
  if (!engine_failure.empty()) {
    std::fprintf(stderr, "frame engine check failed: %s\n", engine_failure.c_str());
    std::abort();
  }
  return 0;
}
