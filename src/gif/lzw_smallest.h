// The LZW encoder's smallest parse.
#pragma once

#include <cstdint>
#include <span>

#include "gif/lzw_encoding.h"

namespace zoetrix::lzw {

// Sends the codes of `indices` (not empty) to `packer`, which has just sent
// a clear: each string chosen so that the next one reaches furthest, and a
// full table kept while it costs fewer bits than a fresh one would.
void encode_smallest(std::span<const std::uint8_t> indices, int minimum_code_size,
                     CodePacker& packer);

}  // namespace zoetrix::lzw
