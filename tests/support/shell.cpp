/*
 * Writes two small GIFs and three response files into a temporary directory, then runs zoetrix
 * there with standard output captured or sent where the test asks.
 */
#include "support/shell.h"

namespace fixture {

Bytes small_gif(int phase) {
  GifSpec desc;
  desc.width = 8;
  desc.height = 6;
  desc.global_table = palette({{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, 1);
  ImageSpec image;
  image.width = 8;
  image.height = 6;
  image.pixels = picture(8, 6, 4, phase);
  // Code size 2 covers the four colour indices 0 to 3, each below 2^2.
  image.lzw.min_code_size = 2;
  desc.images.push_back(image);
  return make_gif(desc);
}

Workspace::Workspace() {
  dir_.write("a.gif", small_gif(0));
  dir_.write("b.gif", small_gif(3));
  dir_.write("files.txt", "a.gif\nb.gif\n");
  // Lines end in CR LF here and in plain LF in help.txt, so runs meet both line endings.
  dir_.write("options.txt", "-20\r\n-d1\r\n");
  dir_.write("help.txt", "-20\n--help\n");
}

RunResult Workspace::run(const std::vector<std::string>& args, const Stdout& to) const {
  return zoetrix(args, {.cwd = dir_.path(), .stdout_to = to});
}

}  // namespace fixture
