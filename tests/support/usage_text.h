// The texts the program prints that tests compare whole: the help text that
// --help prints and the usage text that errors print. They are kept as
// golden files in tests/golden/ and compared byte for byte, so every line
// ending and the empty line that ends usage.txt count.
#pragma once

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace fixture {

// The golden file `name` of the source tree's tests/golden/, whole.
inline std::string golden(const std::string& name) {
  const std::string path = std::string(ZOETRIX_SOURCE_DIR) + "/tests/golden/" + name;
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read the golden file " + path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The help text --help prints.
inline const std::string kHelp = golden("help.txt");

// The usage text, without the empty line that stands before it.
inline const std::string kUsage = golden("usage.txt");

}  // namespace fixture
