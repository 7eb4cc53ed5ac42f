// The LZW encoder's smallest parse.
#pragma once

#include <cstdint>
#include <span>

#include "gif/lzw_encoding.h"

namespace zoetrix::lzw {

// Sends the codes of `indices` (not empty) to `packer`, from the table a
// clear leaves on: each table parsed both with the longest strings and with
// a one-string lookahead, and a full table kept while it costs fewer bits
// than a fresh one would.
void encode_smallest(std::span<const std::uint8_t> indices, int minimum_code_size,
                     CodePacker& packer);

}  // namespace zoetrix::lzw
