// What the platform layer gives argument expansion and needs no system: the
// natural order that expanded patterns are sorted in.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

TEST(NaturalOrder, NumbersCompareAsNumbers) {
  // As sort -V puts them.
  const std::vector<std::string> sorted = {"f.gif",     "f01.gif", "f1.gif",   "f2.gif",
                                           "f9b.gif",   "f10.gif", "f10a.gif", "f100.gif",
                                           "frame.gif", "g0.gif"};
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    for (std::size_t j = 0; j < sorted.size(); ++j) {
      EXPECT_EQ(zoetrix::natural_less(sorted[i], sorted[j]), i < j)
          << sorted[i] << " " << sorted[j];
    }
  }
}

}  // namespace
