// Writes the seed corpus of the fuzz target: fixture GIFs, alone and in
// pairs, with a spread of settings, and damaged variants that reach each
// warning and fatal stop. Usage: zoetrix_fuzz_seeds DIRECTORY

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures/edit_check.h"
#include "fixtures/fixture_gifs.h"
#include "fixtures/merge_check.h"

namespace {

using fixture::Bytes;
using zoetrix::check::Settings;
namespace gifs = zoetrix::check::gifs;

// An image whose LZW data is given as packed codes, after a screen of 4x4
// with a global table of 2^(min_code_size) colours (at most 256).
Bytes raw_image(int min_code_size, const Bytes& packed, const Bytes& after = ";") {
  fixture::GifSpec g;
  g.width = 4;
  g.height = 4;
  g.global_table = gifs::colours(1 << std::min(min_code_size, 8), 4);
  if (min_code_size < 1) g.global_table = gifs::colours(2, 4);
  g.after_images = "";
  Bytes b = fixture::make_gif(g);
  b += Bytes("\x2C\0\0\0\0\x04\0\x04\0\0", 10);
  b += static_cast<char>(min_code_size);
  b += packed;
  return b + after;
}

// Codes of the given widths, packed.
Bytes codes(const std::vector<std::pair<unsigned, unsigned>>& list) {
  fixture::CodeWriter w;
  for (auto [code, width] : list)
    w.put(code, width);
  return w.bytes();
}

// A large noisy picture: its code table fills, and the encoder either clears
// at once or defers the clear.
Bytes full_table(bool deferred) {
  fixture::GifSpec g;
  g.width = 96;
  g.height = 96;
  g.global_table = gifs::colours(16, 5);
  fixture::ImageSpec im;
  im.width = 96;
  im.height = 96;
  im.pixels = gifs::noise(96 * 96, 16, 7);
  im.lzw.min_code_size = 4;
  im.lzw.deferred = deferred;
  im.lzw.deferred_codes = 40;
  im.lzw.eager_clear = !deferred;
  g.images.push_back(im);
  return fixture::make_gif(g);
}

Bytes no_end_code() {
  fixture::GifSpec g;
  g.width = 5;
  g.height = 5;
  g.global_table = gifs::colours(8, 6);
  fixture::ImageSpec im;
  im.width = 5;
  im.height = 5;
  im.pixels = fixture::picture(5, 5, 8, 6);
  im.lzw.min_code_size = 3;
  im.lzw.end_code = false;
  g.images.push_back(im);
  return fixture::make_gif(g);
}

// A 6x5 image whose data draws `drawn` pixels, closed with the end code or
// not: fewer than its 30 pixels, all of them, or more.
Bytes pixels_drawn(std::size_t drawn, bool end_code) {
  fixture::GifSpec g;
  g.width = 6;
  g.height = 5;
  g.global_table = gifs::colours(16, 8);
  fixture::ImageSpec im;
  im.width = 6;
  im.height = 5;
  im.pixels = gifs::noise(drawn, 16, 9);
  im.lzw.min_code_size = 4;
  im.lzw.end_code = end_code;
  g.images = {im, im};
  return fixture::make_gif(g);
}

// Image data with bytes after the end code: the rest of the sub-block and
// one more sub-block.
Bytes tail_after_end_code() {
  const auto enc = fixture::lzw_encode(fixture::picture(4, 4, 4, 2), {.min_code_size = 2});
  return raw_image(2, fixture::sub_blocks(enc.data + Bytes("\x11\x22\x33", 3), 255, false) +
                          Bytes("\x02\xAB\xCD\x00", 4));
}

// Minimum code size 1 and a long run of clear codes, with entries defined
// between some of them.
Bytes clear_codes() {
  std::vector<std::pair<unsigned, unsigned>> list(40, {2, 2});
  for (int i = 0; i < 30; ++i) {
    for (auto c : {std::pair{1U, 2U}, {0U, 2U}, {4U, 3U}, {2U, 3U}})
      list.push_back(c);
  }
  list.push_back({1, 2});
  list.push_back({3, 2});
  return raw_image(1, fixture::sub_blocks(codes(list), 60));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  int written = 0;
  auto seed = [&](const std::string& name, const Settings& s, const std::vector<Bytes>& gifs_in,
                  std::uint8_t read_buffer = 0, std::uint8_t write_buffer = 255,
                  const zoetrix::MergeOptions& options = {}, std::uint8_t selection = 0) {
    const std::string bytes = zoetrix::check::with_selection(
        zoetrix::check::encode_fuzz_case(s, gifs_in, read_buffer, write_buffer, options),
        selection);
    std::ofstream f(dir / (name + ".fz"), std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ++written;
  };

  const Bytes p87 = gifs::plain87();
  const Bytes e89 = gifs::extended89();
  const Bytes il = gifs::interlaced();
  const Settings plain;  // the program's defaults
  Settings all;
  all.delay = 100;
  all.transparent_colour = 0x30A020;
  all.disposal = 1;
  all.loop_count = 0;
  Settings none;
  none.delay = -1;
  Settings spill;  // a blue component above 255, a disposal beyond its bits
  spill.transparent_colour = 0x1FF0000;
  spill.disposal = 9;
  spill.loop_count = 1000;

  seed("plain87", plain, {p87});
  seed("extended89-options", all, {e89}, 3, 0);
  seed("interlaced-no-control", none, {il}, 15, 7);
  seed("pair-87a-then-89a", all, {p87, e89});
  seed("pair-89a-then-interlaced", spill, {e89, il}, 1, 1);
  seed("pair-interlaced-then-87a", plain, {il, p87}, 63, 31);
  seed("big-256-colours", all, {gifs::big(24, 1)});
  seed("full-table-eager-clear", plain, {full_table(false)}, 40);
  seed("full-table-deferred-clear", plain, {full_table(true)}, 9);
  seed("no-end-code", plain, {no_end_code()});
  // Images whose data draws fewer pixels than they hold (at the end code or
  // the terminator), every pixel without the end code, and more.
  seed("image-cut-short", plain, {pixels_drawn(21, true)});
  seed("image-cut-short-at-terminator", plain, {pixels_drawn(21, false), p87});
  seed("every-pixel-without-end-code", plain, {pixels_drawn(30, false)});
  seed("pixels-past-the-last", plain, {p87, pixels_drawn(37, true)});
  seed("tail-after-end-code", all, {tail_after_end_code()});
  // Cut after the end code: without the trailer and the terminator, and
  // inside the sub-block that follows the end code.
  const Bytes tail = tail_after_end_code();
  seed("cut-before-terminator", plain, {p87.substr(0, p87.size() - 2)});
  seed("cut-inside-tail", plain, {p87, tail.substr(0, tail.size() - 3)});
  // Minimum code size 12: codes of 13 bits, one above the largest entry.
  seed("code-size-12", plain,
       {raw_image(12, fixture::sub_blocks(codes({{4096, 13}, {65, 13}, {4097, 13}})))});
  seed("code-size-12-out-of-range", plain,
       {raw_image(12, fixture::sub_blocks(codes({{4096, 13}, {7, 13}, {5000, 13}, {3, 13}})))});
  seed("code-size-1", all,
       {raw_image(1, fixture::sub_blocks(codes({{2, 2}, {1, 2}, {0, 2}, {4, 3}, {3, 3}})))});
  seed("clear-codes", plain, {clear_codes()}, 5);
  seed("code-size-13", plain, {raw_image(13, fixture::sub_blocks("\x01\x02"))});
  // Stray bytes before the image, which the merge drops.
  Bytes stray = p87;
  stray.insert(13 + 12, Bytes("\x00\x07\x3B", 3));
  seed("stray-bytes", plain, {stray});
  seed("not-a-gif", plain, {Bytes("\x89PNG\r\n\x1A\n", 8)});
  seed("header-only", plain, {p87.substr(0, 13)});
  seed("second-empty", plain, {p87, Bytes()});
  // Every image merged, and palettes shared.
  zoetrix::MergeOptions every;
  every.all_frames = true;
  zoetrix::MergeOptions shared;
  shared.share_palette = true;
  zoetrix::MergeOptions both = every;
  both.share_palette = true;
  Settings given = all;
  given.delay_given = given.disposal_given = given.loop_count_given = true;
  const Bytes anim = gifs::animation();
  seed("all-frames-animation", plain, {anim}, 2, 9, every);
  seed("all-frames-pair-given", given, {anim, p87}, 0, 255, both);
  seed("all-frames-cut-second-image", plain, {anim.substr(0, anim.size() - 40)}, 5, 3, every);
  seed("all-frames-cut-short", plain, {pixels_drawn(29, true)}, 0, 255, every);
  seed("shared-palette-pair", plain, {p87, p87}, 0, 255, shared);
  // Frames selected from an animation: backward, the last one, a range
  // through the last played back, and one beyond the frames.
  using zoetrix::check::kSelectionBounce;
  using zoetrix::check::kSelectionRun;
  const std::uint8_t backward = kSelectionRun | 6 | 3 << 3;                    // 2-0
  const std::uint8_t last = kSelectionRun | 3 | 7 << 3;                        // -1
  const std::uint8_t bounced = kSelectionRun | kSelectionBounce | 4 | 6 << 3;  // 0- bounced
  const std::uint8_t beyond = kSelectionRun | 7 | 7 << 3;                      // 3
  seed("selection-backward", given, {anim}, 0, 255, {}, backward);
  seed("selection-last-of-a-damaged-file", plain, {anim.substr(0, anim.size() - 40)}, 0, 255, {},
       last);
  seed("selection-bounced", plain, {anim, p87}, 0, 255, shared, bounced);
  seed("selection-beyond-the-frames", plain, {anim}, 0, 255, {}, beyond);
  std::printf("%d seeds written to %s\n", written, dir.c_str());
  return 0;
}
