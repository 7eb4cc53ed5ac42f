// Small GIF files made with the test fixture builder, for the fuzz seeds and
// the robustness tests. Each is deterministic.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/gif_fixture.h"

namespace zoetrix::check::gifs {

// `n` distinct colours, varied by `seed`.
inline std::vector<fixture::Rgb> colours(int n, int seed) {
  std::vector<fixture::Rgb> t;
  for (int i = 0; i < n; ++i) {
    const int v = i * 37 + seed * 101;
    t.push_back({static_cast<std::uint8_t>(v % 256), static_cast<std::uint8_t>((v * 3 + 17) % 256),
                 static_cast<std::uint8_t>((255 - i * 11 + seed) % 256)});
  }
  return t;
}

// Pixels below `colours` from a fixed pseudo-random sequence.
inline std::vector<std::uint8_t> noise(std::size_t n, int colours, std::uint32_t seed) {
  std::vector<std::uint8_t> px(n);
  std::uint32_t x = seed * 2654435761U + 1;
  for (auto& p : px) {
    x = x * 1664525U + 1013904223U;
    p = static_cast<std::uint8_t>((x >> 24) % static_cast<std::uint32_t>(colours));
  }
  return px;
}

// A GIF87a file: 8x6, a global table of 4 colours, one image without a table.
inline fixture::Bytes plain87() {
  fixture::GifSpec g;
  g.version = "87a";
  g.width = 8;
  g.height = 6;
  g.global_table = colours(4, 1);
  fixture::ImageSpec im;
  im.width = 8;
  im.height = 6;
  im.pixels = fixture::picture(8, 6, 4, 1);
  im.lzw.min_code_size = 2;
  g.images.push_back(im);
  return fixture::make_gif(g);
}

// A GIF89a file without a global table: a comment, a graphic control block
// and an application block before an image with a local table of 8 colours.
inline fixture::Bytes extended89() {
  fixture::GifSpec g;
  g.width = 10;
  g.height = 7;
  g.before_image = fixture::comment("zoetrix fixture, a ,comma") +
                   fixture::graphic_control(0x09, 25, 3) +
                   fixture::Bytes("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x05\x00\x00", 19);
  fixture::ImageSpec im;
  im.left = 1;
  im.top = 2;
  im.width = 9;
  im.height = 5;
  im.local_table = colours(8, 2);
  im.pixels = fixture::picture(9, 5, 8, 2);
  im.lzw.min_code_size = 3;
  g.images.push_back(im);
  return fixture::make_gif(g);
}

// An interlaced image, a global table of 16 colours, sub-blocks of 16 bytes,
// and a second image that the merge leaves out.
inline fixture::Bytes interlaced() {
  fixture::GifSpec g;
  g.width = 12;
  g.height = 10;
  g.global_table = colours(16, 3);
  fixture::ImageSpec im;
  im.width = 12;
  im.height = 10;
  im.interlaced = true;
  im.pixels = fixture::picture(12, 10, 16, 3);
  im.lzw.min_code_size = 4;
  im.block_size = 16;
  g.images.push_back(im);
  fixture::ImageSpec second;
  second.pixels = {5};
  second.lzw.min_code_size = 4;
  g.images.push_back(second);
  return fixture::make_gif(g);
}

// A larger picture: `side` x `side`, 256 colours in a global table.
inline fixture::Bytes big(int side, int phase) {
  fixture::GifSpec g;
  g.width = static_cast<std::uint16_t>(side);
  g.height = static_cast<std::uint16_t>(side);
  g.global_table = colours(256, phase);
  fixture::ImageSpec im;
  im.width = g.width;
  im.height = g.height;
  im.pixels = noise(static_cast<std::size_t>(side) * static_cast<std::size_t>(side), 256,
                    static_cast<std::uint32_t>(phase));
  im.lzw.min_code_size = 8;
  g.images.push_back(im);
  return fixture::make_gif(g);
}

}  // namespace zoetrix::check::gifs
