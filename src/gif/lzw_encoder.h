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
  // The shortest stream it can find: a better parse, and clear codes put off
  // or brought forward where that pays.
  Smallest,
};

// Appends the image data of `indices` (each below 1 << minimum_code_size) to
// `out`: the minimum code size byte, the codes in sub-blocks of up to 255
// bytes, and the zero-length block terminator. `minimum_code_size` is 2 to 8.
// Every decoder that follows the GIF rules gets `indices` back.
void encode_image_data(std::span<const std::uint8_t> indices, int minimum_code_size,
                       LzwEffort effort, std::string& out);

}  // namespace zoetrix
