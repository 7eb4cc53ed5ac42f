// The LZW encoder: colour indices into a GIF image's compressed data.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace zoetrix {

// How hard the encoder looks for a shorter code stream.
enum class LzwEffort {
  // The longest match at each step; a clear code as soon as the table fills.
  Greedy,
  // A shorter stream, at about a quarter of Greedy's speed (bench/lzw has
  // figures) and in memory that does not grow with the image (a few tables
  // of 4096 entries and the codes of one table): each table parsed both with
  // the longest matches and with the match after which the next reaches
  // furthest, the one that fills later kept; a full table kept without a
  // clear (its codes at 12 bits) while it costs fewer bits than a fresh one
  // would, and then parsed with the fewest codes; no clear code first (a
  // decoder starts each image with a fresh table). Smaller than Greedy on
  // all but rare images, which it can make a few bytes larger.
  Smallest,
};

// Appends the image data of `indices` (each below 1 << minimum_code_size) to
// `out`: the minimum code size byte, the codes in sub-blocks of up to 255
// bytes, and the zero-length block terminator. `minimum_code_size` is 2 to 8.
// Every decoder that follows the GIF rules gets `indices` back.
void encode_image_data(std::span<const std::uint8_t> indices, int minimum_code_size,
                       LzwEffort effort, std::string& out);

}  // namespace zoetrix
