// What a merge through the library's C interface left, taken the same way by
// every test of the interface.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "zoetrix.h"

namespace fixture {

// The kind the merge's calls ended with, its output, its error's words and
// input, and the warnings it kept with their kinds.
struct ApiResult {
  zoetrix_kind kind = ZOETRIX_OK;
  std::string out;
  std::string message;
  int error_input = -1;
  std::size_t size_before_optimizing = 0;
  std::vector<std::pair<zoetrix_kind, std::string>> warnings;

  // The warnings' words one after the other, as the program writes them to
  // standard error.
  std::string warning_words() const {
    std::string words;
    for (const auto& w : warnings)
      words += w.second;
    return words;
  }
};

// Finishes `merge` when its inputs were all added (`kind` is ZOETRIX_OK),
// takes what it kept, and frees it.
inline ApiResult finish_merge(zoetrix_merge* merge, zoetrix_kind kind) {
  ApiResult r;
  r.kind = kind == ZOETRIX_OK ? zoetrix_merge_finish(merge) : kind;
  std::size_t size = 0;
  const unsigned char* out = zoetrix_merge_output(merge, &size);
  r.out.assign(reinterpret_cast<const char*>(out), size);
  r.message = zoetrix_merge_message(merge);
  r.error_input = zoetrix_merge_error_input(merge);
  r.size_before_optimizing = zoetrix_merge_size_before_optimizing(merge);
  for (std::size_t i = 0; i < zoetrix_merge_warning_count(merge); ++i) {
    zoetrix_kind warning = ZOETRIX_OK;
    const char* words = zoetrix_merge_warning(merge, i, &warning, nullptr);
    r.warnings.emplace_back(warning, words);
  }
  zoetrix_merge_free(merge);
  return r;
}

}  // namespace fixture
