#include "gif/lzw_encoder.h"

#include "gif/lzw_encoding.h"
#include "gif/lzw_smallest.h"

namespace zoetrix {
namespace lzw {

void CodePacker::flush_block() {
  out_.push_back(static_cast<char>(block_size_));
  out_.append(block_.data(), block_size_);
  block_size_ = 0;
}

void CodePacker::finish() {
  write(end_code());
  if (nbits_ > 0) byte(static_cast<char>(bits_ & 0xFF));
  bits_ = 0;
  nbits_ = 0;
  if (block_size_ > 0) flush_block();
  out_.push_back('\0');
}

namespace {

// The longest string the dictionary knows at each step; a clear as soon as
// a string is left that the full table has no room for.
void encode_greedy(std::span<const std::uint8_t> indices, CodePacker& packer) {
  Dictionary dictionary;
  std::uint32_t next = packer.first_entry();
  std::uint32_t prefix = indices[0];
  for (std::size_t i = 1; i < indices.size(); ++i) {
    const std::uint32_t index = indices[i];
    const Dictionary::Found found = dictionary.look_up(prefix, index);
    if (found.code != Dictionary::kNone) {
      prefix = found.code;
      continue;
    }
    packer.put(prefix);
    if (next < kLzwCodes) {
      dictionary.add_at(found, prefix, index, next++);
    } else {
      packer.clear();
      dictionary.reset();
      next = packer.first_entry();
    }
    prefix = index;
  }
  packer.put(prefix);
}

}  // namespace
}  // namespace lzw

void encode_image_data(std::span<const std::uint8_t> indices, int minimum_code_size,
                       LzwEffort effort, std::string& out) {
  lzw::CodePacker packer(out, minimum_code_size);
  if (effort == LzwEffort::Greedy || indices.empty()) {
    packer.clear();
    if (!indices.empty()) lzw::encode_greedy(indices, packer);
  } else {
    // A decoder starts every image with a fresh table: the clear code that
    // encoders send first tells it nothing.
    lzw::encode_smallest(indices, minimum_code_size, packer);
  }
  packer.finish();
}

}  // namespace zoetrix
