#include <algorithm>

#include "platform/platform.h"

namespace zoetrix {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The run of digits at `at` in `s`, without its leading zeros; `at` moves
// past the run.
std::string_view number_at(std::string_view s, std::size_t& at) {
  const std::size_t start = at;
  while (at < s.size() && is_digit(s[at]))
    ++at;
  std::size_t first = start;
  while (first + 1 < at && s[first] == '0')
    ++first;
  return s.substr(first, at - first);
}

// -1, 0 or 1 as `a` comes before, with or after `b` in natural order, with
// numbers that differ only in leading zeros counted equal.
int compare_natural(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (is_digit(a[i]) && is_digit(b[j])) {
      const std::string_view x = number_at(a, i);
      const std::string_view y = number_at(b, j);
      if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
      if (const int c = x.compare(y); c != 0) return c < 0 ? -1 : 1;
      continue;
    }
    const auto x = static_cast<unsigned char>(a[i++]);
    const auto y = static_cast<unsigned char>(b[j++]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (i < a.size()) return 1;
  return j < b.size() ? -1 : 0;
}

}  // namespace

bool natural_less(std::string_view a, std::string_view b) {
  const int c = compare_natural(a, b);
  return c != 0 ? c < 0 : a < b;
}

}  // namespace zoetrix
