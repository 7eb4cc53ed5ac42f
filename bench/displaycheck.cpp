// zoetrix_displaycheck PLAIN OTHER...: whether each OTHER shows what PLAIN
// shows, moment by moment and delay by delay, as giflib decodes them and the
// tests' composer (tests/support/display.cpp) composes them. One line per
// OTHER: "same", or how it differs. Exit status 1 when one differs.

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "support/display.h"

namespace {

std::string read(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s PLAIN OTHER...\n", argv[0]);
    return 2;
  }
  const std::string plain = read(argv[1]);
  int status = 0;
  for (int i = 2; i < argc; ++i) {
    const std::string difference = fixture::display_difference(plain, read(argv[i]));
    std::printf("%s\t%s\n", argv[i], difference.empty() ? "same" : difference.c_str());
    if (!difference.empty()) status = 1;
  }
  return status;
}
