// Writes the example frames in examples/frames: a disc circling over a
// gradient, one GIF file per frame, made with the project's own encoder.
//
//   make_example_frames DIR

#include <cstdio>
#include <fstream>
#include <string>

#include "fixtures/gif_fixture.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_example_frames DIR\n");
    return 2;
  }
  constexpr int kFrames = 12, kSize = 96, kBits = 4;
  std::vector<fixture::Rgb> colours = {{250, 250, 245}};  // the disc
  for (int i = 1; i < (1 << kBits); ++i) {
    colours.push_back({static_cast<std::uint8_t>(20 + i * 12),
                       static_cast<std::uint8_t>(40 + i * 5),
                       static_cast<std::uint8_t>(140 - i * 6)});
  }
  for (int f = 0; f < kFrames; ++f) {
    fixture::GifSpec g;
    g.version = f % 2 ? "89a" : "87a";
    g.width = g.height = kSize;
    g.global_table = colours;
    fixture::ImageSpec im;
    im.width = im.height = kSize;
    im.pixels = fixture::picture(kSize, kSize, 1 << kBits, f);
    im.lzw.min_code_size = kBits;
    g.images.push_back(im);
    char name[32];
    std::snprintf(name, sizeof name, "/frame%02d.gif", f + 1);
    std::ofstream(argv[1] + std::string(name), std::ios::binary) << fixture::make_gif(g);
  }
  return 0;
}
